#include "apps/arena-swarm/swarm_client.h"

#include <array>
#include <cmath>

#include "engine/net/net_call_registry.h"
#include "engine/net/net_layer_messages.h"
#include "engine/wire/net_codec.h"
#include "engine/wire/net_message.h"
#include "engine/wire/net_message_ids.h"
#include "src/combat/character_entity.h"
#include "src/match/chatter_entity.h"
#include "src/match/op_msgs.h"

namespace arena::swarm {
namespace {

/// The registration of a game call, found by its method as the game's own behaviours find it;
/// null when the method is not registered.
template <typename Cls, typename... P>
const NetCallInfo* FindCall(void (Cls::*method)(P...)) {
    return NetCallTable<Cls, P...>::Find(method);
}

/// Ids of the calls from the server that the swarm follows, looked up at the first one received
/// (after the game's registrations ran); 0, which no call has, for one not registered.
struct FollowedCalls {
    uint32_t dead = IdOf(&CharacterEntity::TargetDead);
    uint32_t spawn = IdOf(&CharacterEntity::TargetSpawn);
    uint32_t showChat = IdOf(&ChatterEntity::RpcShowChat);

    template <typename Cls, typename... P>
    static uint32_t IdOf(void (Cls::*method)(P...)) {
        const NetCallInfo* call = FindCall(method);
        return call != nullptr ? call->id : 0;
    }
    static const FollowedCalls& Get() {
        static const FollowedCalls calls;
        return calls;
    }
};

/// Walking speed, m/s: well inside every shipped character's move speed (3 m/s at the base
/// speed, before the bound's slack), so a loaded machine's late frames stay within the bound.
constexpr float kWalkSpeed = 2.0f;
/// The walk turns back towards the last spawn point beyond this many metres.
constexpr float kWanderRadius = 6.0f;
/// m/s², as the physics world's default: the server takes a fall only as fast as gravity's.
constexpr float kGravity = 9.81f;
/// Seconds between poses, as the character's transform sync sends them while it moves.
constexpr double kPoseInterval = 0.1;
/// The server drops poses for this long after it corrected one; the client waits as well.
constexpr double kAfterCorrection = 0.3;
/// Seconds dead before asking to respawn, as a player pressing the button would.
constexpr double kRespawnDelay = 1.5;

bool SamePlace(Vector3 a, Vector3 b) {
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-4f;
}

const std::array<const char*, 5> kChatLines = {"gg", "over here", "nice shot", "reloading", "one more"};

}  // namespace

SwarmClient::SwarmClient(int index, JoinMessage join, const std::map<uint32_t, PlayerLayout>& layouts,
                         uint32_t seed, Report report)
    : index(index), join(std::move(join)), layouts(layouts), random(seed), report(std::move(report)) {}

SwarmClient::~SwarmClient() = default;

double SwarmClient::Random01() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

bool SwarmClient::Connect(const std::string& host, uint16_t port, double at) {
    now = at;
    client = std::make_unique<EnetClient>();
    client->events.onConnected = [this](NetConnection& c) { connection = &c; };
    client->events.onReceived = [this](NetConnection&, NetChannel, std::span<const uint8_t> bytes) {
        OnReceived(bytes);
    };
    client->events.onDisconnected = [this](NetConnection&, DisconnectReason reason) {
        OnDisconnected(static_cast<uint32_t>(reason));
        connection = nullptr;
    };
    leaving = false;
    serverStopped = false;
    netId = EmptyNetId;
    connectedAt = -1;
    if (!client->Connect(host, port)) {
        client.reset();
        report(*this, ClientEvent::Error, "connect_failed", host + ":" + std::to_string(port));
        return false;
    }
    connectedAt = now;
    joinAskedAt = now;
    removed = false;
    return true;
}

void SwarmClient::Leave(const std::string& why) {
    if (connection == nullptr || leaving) return;
    leaving = true;
    leaveReason = why;
    connection->Disconnect(DisconnectReason::Closed);
}

double SwarmClient::ConnectedSeconds(double at) const {
    return connectedTotal + (connectedAt >= 0 ? at - connectedAt : 0);
}

void SwarmClient::Update(double at) {
    now = at;
    if (!client) return;
    client->Poll();
    if (connection == nullptr && connectedAt < 0) {
        // The connection ended inside the poll; the transport goes now that no event runs.
        client.reset();
        return;
    }
    if (connection != nullptr && !leaving) {
        // One the server took out (it came after a battle royale's gathering) waits for the
        // next match's scene, as a player would sit out the match.
        // A battle royale makes no character for one who joins after its gathering.
        if (!Playing() && !removed && ruleName == "BattleRoyale" && now - joinAskedAt > kJoinTimeout) {
            removed = true;
        } else if (!Playing() && !removed && now - joinAskedAt > kJoinTimeout) {
            report(*this, ClientEvent::Error, "no_player", "no character within the join timeout");
            Leave("no_player");
        } else if (Playing()) {
            Play();
        }
    }
    if (client) client->Flush();
}

void SwarmClient::OnDisconnected(uint32_t code) {
    const bool hadPlayer = Playing();
    netId = EmptyNetId;
    if (connectedAt >= 0) connectedTotal += now - connectedAt;
    connectedAt = -1;
    const auto reason = static_cast<DisconnectReason>(code);
    if (leaving && (reason == DisconnectReason::Closed || reason == DisconnectReason::Timeout)) {
        report(*this, ClientEvent::Left, leaveReason, "");
        return;
    }
    if (leaving) {
        // The client asked to leave after a fault of its own; that was reported already.
        report(*this, ClientEvent::Left, leaveReason, DisconnectReasonText(reason));
        return;
    }
    switch (reason) {
        case DisconnectReason::ServerFull:
            report(*this, ClientEvent::Refused, "server_full", "");
            return;
        case DisconnectReason::ServerBusy:
            report(*this, ClientEvent::Refused, "server_busy", "");
            return;
        case DisconnectReason::ServerStopped:
            serverStopped = true;
            report(*this, ClientEvent::Left, "server_stopped", hadPlayer ? "" : "without_player");
            return;
        default:
            report(*this, ClientEvent::Error, "disconnected", DisconnectReasonText(reason));
    }
}

void SwarmClient::Fault(uint16_t id, const char* what) {
    report(*this, ClientEvent::Error, "bad_message", "id " + std::to_string(id) + ": " + what);
    Leave("bad_message");
}

void SwarmClient::Send(NetChannel channel, const NetWriter& packet) {
    if (connection == nullptr || leaving) return;
    if (connection->Send(channel, packet.Bytes())) counters.bytesOut += packet.Size();
}

template <typename Cls, typename... P, typename... A>
void SwarmClient::SendCommand(int behaviour, void (Cls::*method)(P...), A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "a command takes exactly its method's arguments");
    if (behaviour < 0) return;
    const NetCallInfo* call = FindCall(method);
    if (call == nullptr || call->kind != NetCallKind::Command) {
        // The game's registrations did not run (a link that dropped them): nothing would play.
        report(*this, ClientEvent::Error, "unregistered_call", "a command the game did not register");
        return Leave("unregistered_call");
    }
    const CallHeader header{netId, static_cast<uint8_t>(behaviour), call->id};
    NetWriter w;
    WriteMessage(w, LayerMessageId::Command, [&](NetWriter& body) {
        header.Write(body);
        (NetCodec<std::decay_t<P>>::Write(body, std::decay_t<P>(std::forward<A>(args))), ...);
    });
    Send(call->channel, w);
}

// ---- what the server sends ----

void SwarmClient::OnReceived(std::span<const uint8_t> bytes) {
    counters.bytesIn += bytes.size();
    if (leaving) return;
    NetReader r(bytes);
    const MessageId id = r.ReadUInt16();
    if (!r.Ok()) return Fault(0, "packet shorter than its id");
    bool ok = true;
    switch (id) {
        case LayerMessageId::SceneChange:
            ok = ReadSceneChange(r);
            break;
        case LayerMessageId::Spawn:
            ok = ReadSpawn(r);
            break;
        case LayerMessageId::Destroy:
            ok = ReadDestroy(r);
            break;
        case LayerMessageId::ClientCall:
            ok = ReadCall(r, false);
            break;
        case LayerMessageId::TargetCall:
            ok = ReadCall(r, true);
            break;
        case LayerMessageId::Transform:
            ok = ReadTransform(r);
            break;
        default:
            // State updates and list changes concern objects this client does not keep; their
            // sizes count towards the traffic all the same.
            ok = ReadMatchMessage(id, r);
            break;
    }
    if (!ok) Fault(id, r.Ok() ? "malformed body" : r.Error());
}

bool SwarmClient::ReadSceneChange(NetReader& r) {
    SceneNameMessage scene;
    if (!scene.Read(r)) return false;
    NetWriter w;
    WriteMessage(w, LayerMessageId::Ready, [&](NetWriter& body) { scene.Write(body); });
    Send(NetChannel::Reliable, w);
    joinAskedAt = now;
    removed = false;
    // A new scene (a new match, maybe on another map) took every object with the old one, this
    // client's character too, without a destroy for each: it asks for a new player.
    netId = EmptyNetId;
    dead = false;
    stopAttackAt = -1;
    NetWriter extra;
    join.Serialize(extra);
    const AddPlayerMessage add{0, extra.Bytes()};
    WriteMessage(w, LayerMessageId::AddPlayer, [&](NetWriter& body) { add.Write(body); });
    Send(NetChannel::Reliable, w);
    return true;
}

bool SwarmClient::ReadSpawn(NetReader& r) {
    SpawnHeader spawn;
    if (!spawn.Read(r)) return false;
    // The behaviours' initial state is for copies of the object, which this client does not make.
    for (uint8_t i = 0; i < spawn.blockCount && r.Ok(); ++i) (void)r.ReadBytesAndSize();
    if (!r.Ok()) return false;
    const bool mine = (spawn.flags & SpawnFlags::Owned) && (spawn.flags & SpawnFlags::LocalPlayer);
    if (!mine || spawn.netId == netId) return true;
    const auto found = layouts.find(spawn.templateOrSceneId);
    if (found == layouts.end() || !found->second.Playable()) {
        report(*this, ClientEvent::Error, "unknown_player_template", std::to_string(spawn.templateOrSceneId));
        Leave("unknown_player_template");
        return true;
    }
    netId = spawn.netId;
    layout = found->second;
    position = home = spawn.position;
    landed = false;
    fallSpeed = 0;
    dead = false;
    lastPoseAt = lastWalkAt = now;
    nextTurnAt = now;
    nextAttackAt = now + RandomIn(0.5, 1.5);
    nextReloadAt = now + RandomIn(3, 6);
    nextSwitchAt = now + RandomIn(4, 10);
    nextChatAt = now + RandomIn(2, 8);
    // The game's character says it is ready once it runs as the local player.
    SendCommand(layout.character, &CharacterEntity::OnCmdReady);
    report(*this, ClientEvent::Joined, "", std::to_string(netId));
    return true;
}

bool SwarmClient::ReadDestroy(NetReader& r) {
    const NetId id = r.ReadNetId();
    if (!r.Ok()) return false;
    // The server removed this client's character; it waits for the next spawn like a client does.
    if (id == netId && netId != EmptyNetId) {
        netId = EmptyNetId;
        removed = true;
    }
    return true;
}

bool SwarmClient::ReadCall(NetReader& r, bool target) {
    CallHeader call;
    if (!call.Read(r)) return false;
    if (call.netId != netId || netId == EmptyNetId) return true;
    const FollowedCalls& followed = FollowedCalls::Get();
    if (target && call.callId == followed.dead) {
        dead = true;
        deadAt = now;
    } else if (target && call.callId == followed.spawn) {
        Vector3 at;
        NetCodec<Vector3>::Read(r, at);
        if (!r.Ok()) return false;
        // A spawn comes as a correction too (the server's teleport), on the other channel, in
        // either order; only refused poses count.
        if (now - correctedAt < 1 && SamePlace(at, correctedTo)) --counters.corrections;
        spawnedTo = at;
        spawnedAt = now;
        position = home = at;
        landed = false;
        fallSpeed = 0;
        dead = false;
        posesFrom = now + kAfterCorrection;  // the server teleported it; poses count from here
    } else if (!target && call.callId == followed.showChat) {
        ++counters.chatsShown;
    }
    return true;
}

bool SwarmClient::ReadTransform(NetReader& r) {
    TransformMessage pose;
    if (!pose.Read(r)) return false;
    const Vector3 at = pose.position;
    if (pose.netId == netId && netId != EmptyNetId && (pose.flags & TransformMessage::Correction)) {
        const bool spawn = now - spawnedAt < 1 && SamePlace(at, spawnedTo);
        // The first correction of a fall puts it onto the ground it fell through: that is the
        // landing. Later ones turn the walk back towards the spawn point, away from the wall.
        if (!spawn && landed) {
            ++counters.corrections;
            heading = Vector3{home.x - at.x, 0, home.z - at.z}.Normalized();
        }
        if (!spawn && !landed) {
            landed = true;
            fallSpeed = 0;
        }
        position = at;
        correctedTo = at;
        correctedAt = now;
        posesFrom = now + kAfterCorrection;
    }
    return true;
}

bool SwarmClient::ReadMatchMessage(MessageId id, NetReader& r) {
    switch (id) {
        case OpMsgMatchStatus::kOpId: {
            OpMsgMatchStatus status;
            if (!status.Deserialize(r)) return false;
            if (status.isMatchEnded && !matchEnded) ++counters.matchEnds;
            matchEnded = status.isMatchEnded;
            return true;
        }
        case OpMsgKillNotify::kOpId:
            ++counters.kills;
            return true;
        case OpMsgGameRule::kOpId: {
            OpMsgGameRule rule;
            if (!rule.Deserialize(r)) return false;
            ruleName = rule.gameRuleName;
            return true;
        }
        default:
            // Scores and attacks: the players of the match, which this client does not show.
            return true;
    }
}

// ---- playing ----

void SwarmClient::Play() {
    if (matchEnded) return;
    if (dead) {
        if (now - deadAt >= kRespawnDelay) {
            SendCommand(layout.character, &CharacterEntity::OnCmdRespawn, false);
            ++counters.respawns;
            deadAt = now + 2;  // asks again later if the server does not answer
        }
        return;
    }
    Walk(now - lastWalkAt);
    lastWalkAt = now;
    if (now - lastPoseAt >= kPoseInterval && now >= posesFrom) {
        lastPoseAt = now;
        SendPose();
    }
    if (stopAttackAt >= 0 && now >= stopAttackAt) {
        stopAttackAt = -1;
        SendCommand(layout.character, &CharacterEntity::OnCmdStopAttack);
        SendCommand(layout.character, &CharacterEntity::OnCmdSetActiveAim, false);
    }
    if (now >= nextAttackAt) {
        nextAttackAt = now + RandomIn(0.8, 2.0);
        stopAttackAt = now + RandomIn(0.2, 0.5);
        SendCommand(layout.character, &CharacterEntity::OnCmdAttack);
        SendCommand(layout.character, &CharacterEntity::OnCmdSetActiveAim, true);
        ++counters.attacks;
    }
    if (now >= nextReloadAt) {
        nextReloadAt = now + RandomIn(4, 8);
        SendCommand(layout.character, &CharacterEntity::OnCmdReload);
        ++counters.reloads;
    }
    if (now >= nextSwitchAt) {
        nextSwitchAt = now + RandomIn(6, 12);
        const int32_t slot = static_cast<int32_t>(random() % 3);
        SendCommand(layout.character, &CharacterEntity::OnCmdChangeWeapon, slot);
        ++counters.switches;
    }
    if (now >= nextChatAt && layout.chatter >= 0) {
        nextChatAt = now + RandomIn(8, 16);
        const std::string line = kChatLines[random() % kChatLines.size()];
        SendCommand(layout.chatter, &ChatterEntity::OnCmdSendChat, line);
        ++counters.chats;
    }
}

void SwarmClient::Walk(double dt) {
    if (now >= nextTurnAt) {
        nextTurnAt = now + RandomIn(1, 3);
        const Vector3 away = position - home;
        const double angle = RandomIn(0, 2 * M_PI);
        heading = {static_cast<float>(std::cos(angle)), 0, static_cast<float>(std::sin(angle))};
        // Back towards the spawn point when too far out, so the walk stays on the map.
        if (std::sqrt(away.x * away.x + away.z * away.z) > kWanderRadius)
            heading = Vector3{-away.x, 0, -away.z}.Normalized();
        // Aims where it walks, as the stick does.
        yaw = static_cast<float>(std::atan2(heading.x, heading.z) * 180 / M_PI);
    }
    const float seconds = static_cast<float>(std::min(dt, 0.25));
    position = position + heading * (kWalkSpeed * seconds);
    if (!landed) {
        fallSpeed += kGravity * seconds;
        position.y -= fallSpeed * seconds;
    }
}

void SwarmClient::SendPose() {
    TransformMessage pose;
    pose.netId = netId;
    pose.behaviourIndex = static_cast<uint8_t>(layout.transform);
    pose.flags = TransformMessage::HasVelocity;
    pose.position = position;
    pose.rotation = Quaternion::Euler(0, yaw, 0);
    pose.velocity = heading * kWalkSpeed;
    NetWriter w;
    WriteMessage(w, LayerMessageId::Transform, [&](NetWriter& body) { pose.Write(body); });
    Send(NetChannel::Unreliable, w);
    ++counters.poses;
}

}  // namespace arena::swarm
