#pragma once
// What every transport gives the layer above it: connections, channels, disconnect reasons and
// the three events. EnetServer/EnetClient carry them over UDP; LocalConnectionPair in memory for
// a host's own client.

#include "engine/wire/net_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>

namespace arena {

/// Unique among all connections of the process; never reused.
using NetConnectionId = uint32_t;

enum class NetChannel : uint8_t {
    Reliable = 0,    ///< reliable and ordered; the default for messages
    Unreliable = 1,  ///< unreliable, sequenced (late packets are dropped); for transform sync
};
inline constexpr int NetChannelCount = 2;

/// The largest packet the network transports send or take, in bytes.
inline constexpr size_t MaxNetPacketSize = 1 << 20;

/// Why a connection ended. Sent as the disconnect data, so the other end learns the reason.
/// Codes from 100 up are free for the game.
enum class DisconnectReason : uint32_t {
    None = 0,           ///< never sent; a remote close with no code reads as Timeout
    Closed = 1,         ///< the other end closed the connection on purpose
    Timeout = 2,        ///< the other end stopped answering (detected locally)
    ConnectFailed = 3,  ///< a connect attempt got no answer in time (detected locally)
    ServerFull = 4,     ///< the server already had its connection limit
    BadMessage = 5,     ///< a malformed or unknown message was received from this end
    ServerStopped = 6,  ///< the server is shutting down
    ReadyTimeout = 7,   ///< the client did not say ready within the server's ready timeout
    ServerBusy = 8,     ///< the server takes nobody new for now: its frames are over their budget
    Kicked = 10,        ///< an operator or a vote of the players removed this player
    Idle = 11,          ///< the player sent no input for the server's idle time
    Banned = 12,        ///< the address is banned from the server
};

/// Short text for logs and error screens ("server full"); numeric for unknown codes.
std::string DisconnectReasonText(DisconnectReason reason);

/// Base of the layer's own per-connection data, owned by the connection.
struct NetConnectionState {
    virtual ~NetConnectionState() = default;
};

/// One connection, owned by its transport. Keep its Id(), not a pointer: the object is freed
/// once its onDisconnected event has returned.
class NetConnection {
public:
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    NetConnectionId Id() const { return id; }
    /// "ip:port" of the other end, or "local" for the in-memory pair.
    const std::string& Address() const { return address; }

    /// Queues one packet; false when the connection is not open or the packet is too big.
    /// Packets go out at the transport's Flush().
    virtual bool Send(NetChannel channel, std::span<const uint8_t> bytes) = 0;
    bool Send(NetChannel channel, const NetWriter& writer) { return Send(channel, writer.Bytes()); }
    /// Starts closing: later sends fail and received data is dropped; onDisconnected follows at
    /// a later poll on both ends, with this reason. Repeated calls are ignored.
    virtual void Disconnect(DisconnectReason reason) = 0;
    /// Open for sending: connected and not closing.
    virtual bool IsConnected() const = 0;
    /// The transport's mean round trip to the other end in ms; -1 when it keeps none.
    virtual int RoundTripMs() const { return -1; }

    /// The layer's per-connection state (the transport never reads it); null until set.
    template <typename T>
    T* State() const {
        // Asked for every object and connection each frame: the exact type, the usual answer, is
        // told apart without the cast's walk through the class tree.
        NetConnectionState* s = state.get();
        if (s != nullptr && typeid(*s) == typeid(T)) return static_cast<T*>(s);
        return dynamic_cast<T*>(s);
    }
    void SetState(std::unique_ptr<NetConnectionState> value) { state = std::move(value); }

    /// Set by the layer once this connection's client has loaded the scene and said it is ready.
    bool isReady = false;

protected:
    explicit NetConnection(std::string address);

private:
    NetConnectionId id;
    std::string address;
    std::unique_ptr<NetConnectionState> state;
};

/// A transport's events, raised only from inside its Poll(), on the main thread.
/// Callees may send on and Disconnect any connection, and Stop the transport; they must not
/// destroy the transport or call its Poll, and must not keep the connection reference or the
/// received bytes past the call.
struct TransportEvents {
    /// A connection is open. Every onConnected is followed by exactly one onDisconnected.
    std::function<void(NetConnection&)> onConnected;
    /// One packet as it was sent (the bytes live for the call only).
    std::function<void(NetConnection&, NetChannel, std::span<const uint8_t>)> onReceived;
    /// The connection has ended; it is freed when this returns. A client also gets this (with
    /// ConnectFailed) for a connect attempt that never opened.
    std::function<void(NetConnection&, DisconnectReason)> onDisconnected;
};

}  // namespace arena
