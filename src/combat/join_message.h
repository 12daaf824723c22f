#pragma once
// JoinMessage: the extra message of a client's add-player request. It carries the player's profile
// with its selections already turned into item ids, so the server needs no copy of the profile.
//
// Body, in order: playerName, selectHead, selectCharacter, selectWeapons (ids joined with "|"),
// each a string; playerLevel, playerExp, each the packed u32 of its int32 pattern; extra (string).
// The level and experience are taken as any int32 and repaired by the server (NewCharacter).
// Then, only when it is set: reconnectToken (string). A join without it is byte for byte the
// older one, and a body that ends after `extra` reads with it empty.

#include <cstdint>
#include <string>

#include "engine/wire/net_stream.h"

namespace arena {

class JoinMessage final : public NetStreamMessage<JoinMessage> {
public:
    std::string playerName;
    std::string selectHead;       ///< head item id
    std::string selectCharacter;  ///< character body item id
    std::string selectWeapons;    ///< weapon item ids joined with "|"
    int32_t playerLevel = 0;
    int32_t playerExp = 0;
    std::string extra;  ///< free text for the character's extra field; the game's client sends ""
    /// The token the server gave this device's last character; asks for that character back.
    std::string reconnectToken;

    static constexpr size_t kMaxTokenBytes = 64;

    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(playerName) && s.String(selectHead) && s.String(selectCharacter) &&
               s.String(selectWeapons) && s.Int32(playerLevel) && s.Int32(playerExp) && s.String(extra) &&
               Trailer(s);
    }

private:
    template <NetStream Stream>
    bool Trailer(Stream& s) {
        if constexpr (Stream::IsReading) {
            if (s.Remaining() == 0) return true;
        } else if (reconnectToken.empty()) {
            return true;
        }
        return s.String(reconnectToken, kMaxTokenBytes);
    }
};

}  // namespace arena
