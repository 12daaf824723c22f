#pragma once
// The match messages the server sends outside the replicated state. Each names its id; the
// layer frames the body with it. Each lists its fields once, in wire order, in its Serialize
// template, which writes, reads and sizes the body (engine/wire/net_stream.h).

#include <string>
#include <vector>

#include "engine/base/vector.h"
#include "engine/wire/net_stream.h"
#include "src/match/network_game_score.h"

namespace arena {

class BaseOpMsg : public NetMessage {
public:
    virtual int16_t OpId() const = 0;
};

/// Server → all clients once a second; → one connection when it becomes ready.
class OpMsgSendScores final : public NetStreamMessage<OpMsgSendScores, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 10001;
    std::vector<NetworkGameScore> scores;

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return GeneratedNetworkCode::SerializeNetworkGameScoreArray(s, scores);
    }
};

/// Server → one connection when it becomes ready: the rule asset's name.
class OpMsgGameRule final : public NetStreamMessage<OpMsgGameRule, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 10002;
    std::string gameRuleName;

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(gameRuleName);
    }
};

/// Server → all clients once a second; → one connection when it becomes ready.
class OpMsgMatchStatus final : public NetStreamMessage<OpMsgMatchStatus, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 10003;
    float remainsMatchTime = 0;  ///< seconds
    bool isMatchEnded = false;

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.Float(remainsMatchTime) && s.Bool(isMatchEnded);
    }
};

/// Server → all clients when a character is killed.
class OpMsgKillNotify final : public NetStreamMessage<OpMsgKillNotify, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 10004;
    std::string killerName;
    std::string victimName;
    std::string weaponId;  ///< item id of the weapon

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(killerName) && s.String(victimName) && s.String(weaponId);
    }
};

/// Server → all clients: a line from the server itself (an operator's, a vote's), for the HUD.
class OpMsgServerNotice final : public NetStreamMessage<OpMsgServerNotice, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 10005;
    std::string text;  ///< UTF-8

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(text);
    }
};

/// Server → the clients of player characters near an attack.
class OpMsgCharacterAttack final : public NetStreamMessage<OpMsgCharacterAttack, BaseOpMsg> {
public:
    static constexpr int16_t kOpId = 11001;
    std::string weaponId;
    bool isLeftHandWeapon = false;
    Vector3 position;   ///< world position of the launch point
    Vector3 direction;  ///< forward direction of the attacker
    NetId attackerNetId = EmptyNetId;
    float addRotationX = 0;  ///< degrees
    float addRotationY = 0;  ///< degrees

    int16_t OpId() const override { return kOpId; }
    using NetStreamMessage::Serialize;
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(weaponId) && s.Bool(isLeftHandWeapon) && s.Vec3(position) && s.Vec3(direction) &&
               s.Id(attackerNetId) && s.Float(addRotationX) && s.Float(addRotationY);
    }
};

}  // namespace arena
