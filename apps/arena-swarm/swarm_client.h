#pragma once
// SwarmClient: one lightweight player on a bare connection, with no scene and no copies of the
// server's objects. It writes and reads the messages through their own declarations (the layer's
// headers in engine/net, the game's join and match messages) and addresses the game's calls by
// their registrations, so its bytes are the game client's. It joins as the game's client does
// (Ready for the scene the server names, then AddPlayer with a join message), finds its own
// character among the spawns, then walks within the character's move bound, aims, attacks,
// reloads, switches weapons, chats and asks to respawn. Everything else the server sends is
// counted and skipped.
//
// Single-threaded: the run calls Update once a frame, which polls, acts and flushes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "apps/arena-swarm/player_layout.h"
#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/net/enet_client.h"
#include "engine/net/transport.h"
#include "engine/wire/net_id.h"
#include "engine/wire/net_message_ids.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"
#include "src/combat/join_message.h"

namespace arena::swarm {

/// What happened to a client, for the run's event lines and totals.
enum class ClientEvent { Joined, Left, Refused, Error };

struct ClientCounters {
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    int poses = 0;        ///< poses sent
    int corrections = 0;  ///< poses the server refused (it put the character back)
    int attacks = 0;
    int reloads = 0;
    int switches = 0;
    int chats = 0;       ///< chat lines sent
    int chatsShown = 0;  ///< own chat lines the server relayed back
    int respawns = 0;
    int kills = 0;      ///< kill notices seen (every player's)
    int matchEnds = 0;  ///< ends of a match seen
};

class SwarmClient {
public:
    /// `report` gets every event with a short reason and detail (for the event lines).
    using Report =
        std::function<void(SwarmClient&, ClientEvent, const std::string& reason, const std::string& detail)>;

    SwarmClient(int index, JoinMessage join, const std::map<uint32_t, PlayerLayout>& layouts, uint32_t seed,
                Report report);
    ~SwarmClient();
    SwarmClient(const SwarmClient&) = delete;
    SwarmClient& operator=(const SwarmClient&) = delete;

    /// Starts a new connection; false (and an Error event) when the address does not resolve.
    bool Connect(const std::string& host, uint16_t port, double now);
    /// Leaves on purpose: the server is told (reason Closed), and a Left event follows.
    void Leave(const std::string& why);
    /// Polls the connection, plays a frame, flushes what it sent. `now` in seconds.
    void Update(double now);

    int Index() const { return index; }
    const std::string& Name() const { return join.playerName; }
    bool Connected() const { return connection != nullptr; }
    bool Playing() const { return netId != EmptyNetId; }
    NetId PlayerId() const { return netId; }
    /// The server said it is stopping (a Left event with reason server_stopped came).
    bool SawServerStop() const { return serverStopped; }
    /// Seconds this client has had a connection open, over all its connections.
    double ConnectedSeconds(double now) const;
    const ClientCounters& Counters() const { return counters; }

    /// A player that has not got its character this long after connecting counts as an error.
    static constexpr double kJoinTimeout = 10;

private:
    void OnReceived(std::span<const uint8_t> bytes);
    void OnDisconnected(uint32_t reason);
    /// A message the client cannot read: it leaves, as the game's client does, with an error.
    void Fault(uint16_t id, const char* what);

    // Each reads one message's body with the layer's or the game's own declaration of it; false
    // when the body does not read (the reader tells why).
    bool ReadSceneChange(NetReader& r);
    bool ReadSpawn(NetReader& r);
    bool ReadDestroy(NetReader& r);
    bool ReadCall(NetReader& r, bool target);  ///< target: a TargetCall, else a ClientCall
    bool ReadTransform(NetReader& r);
    /// The game's match messages it follows (status, kills, rule); true for the others, unread.
    bool ReadMatchMessage(MessageId id, NetReader& r);

    void Play();
    void Walk(double dt);
    void SendPose();
    void Send(NetChannel channel, const NetWriter& packet);
    /// Sends the game's registered command `method` to this client's character (its behaviour at
    /// `behaviour`), with its arguments encoded as the method's parameter types.
    template <typename Cls, typename... P, typename... A>
    void SendCommand(int behaviour, void (Cls::*method)(P...), A&&... args);

    double Random01();
    double RandomIn(double lo, double hi) { return lo + (hi - lo) * Random01(); }

    const int index;
    JoinMessage join;
    const std::map<uint32_t, PlayerLayout>& layouts;
    std::mt19937 random;
    Report report;
    std::unique_ptr<EnetClient> client;
    NetConnection* connection = nullptr;  ///< valid between the connected and disconnected events
    bool leaving = false;
    bool serverStopped = false;
    std::string leaveReason;
    double now = 0;
    double connectedAt = -1;
    double joinAskedAt = -1;     ///< when the last join was asked (connect, or a new match's scene)
    bool removed = false;        ///< the server took the character away (too late for this match)
    std::string ruleName;        ///< the server's rule, as it tells joining clients
    double connectedTotal = 0;
    ClientCounters counters;

    // The player, once the server spawned it.
    NetId netId = EmptyNetId;
    PlayerLayout layout;
    Vector3 position;
    Vector3 home;  ///< where it last spawned; the walk keeps near it
    float yaw = 0;
    Vector3 heading;
    /// Falling from where it spawned until the server puts it back onto the ground (it knows no
    /// map); m/s downwards.
    bool landed = false;
    float fallSpeed = 0;
    bool dead = false;
    bool matchEnded = false;
    double deadAt = 0;
    double correctedAt = -1e9;
    Vector3 correctedTo;   ///< where the last correction put the character
    double posesFrom = 0;  ///< no poses before this (just after a correction or a spawn)
    double spawnedAt = -1e9;
    Vector3 spawnedTo;  ///< where the server last said it spawned
    double lastPoseAt = 0;
    double lastWalkAt = 0;
    double nextTurnAt = 0;
    double nextAttackAt = 0;
    double stopAttackAt = -1;
    double nextReloadAt = 0;
    double nextSwitchAt = 0;
    double nextChatAt = 0;
};

}  // namespace arena::swarm
