#pragma once
// ReconnectSeats: the server's record of which device may have which character back. Each joined
// player's connection holds a seat with a random token the device was sent; when the connection
// breaks, its character waits out the grace time in the match (it stands and can be hurt), and a
// join that brings the seat's token gets that character again. A token names one character only,
// works once (the rejoin is sent a new one) and not after the grace.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/transport.h"
#include "engine/scene/ref.h"

namespace arena {

class BaseNetworkGameCharacter;

class ReconnectSeats {
public:
    /// A fresh token for the connection's character, replacing any seat the connection had.
    std::string Issue(NetConnectionId connection, BaseNetworkGameCharacter& character);
    /// The connection is gone: its seat's character waits until `until`. False when it had no
    /// seat or the seat's character is gone.
    bool Hold(NetConnectionId connection, double until);
    /// The waiting character whose token this is, taken off the wait; null for a wrong token or
    /// one whose wait ran out. Every waiting token is compared in constant time.
    BaseNetworkGameCharacter* Reclaim(std::string_view token, double now);
    /// The waiting characters whose time ran out by `now` (or whose object went), taken off the wait.
    std::vector<Ref<BaseNetworkGameCharacter>> TakeExpired(double now);
    /// The character waits for its device.
    bool IsWaiting(const BaseNetworkGameCharacter& character) const;
    size_t WaitingCount() const { return waiting.size(); }
    /// Forgets every seat and wait (a new match, a stopped server).
    void Clear();

private:
    struct Seat {
        std::string token;
        Ref<BaseNetworkGameCharacter> character;
        double until = 0;  ///< unscaled seconds; for a waiting seat only
    };
    std::map<NetConnectionId, Seat> seated;
    std::vector<Seat> waiting;
};

}  // namespace arena
