#include "apps/arena-swarm/swarm_client.h"

#include <array>
#include <cmath>

#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "engine/wire/net_message_ids.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"
#include "src/match/op_msgs.h"

namespace arena::swarm {
namespace {

// Call ids are the hashes of the registered "Class::Method" names, as every process computes them.
constexpr uint32_t kCmdReady = NetNameHash("CharacterEntity::OnCmdReady");
constexpr uint32_t kCmdSetActiveAim = NetNameHash("CharacterEntity::OnCmdSetActiveAim");
constexpr uint32_t kCmdRespawn = NetNameHash("CharacterEntity::OnCmdRespawn");
constexpr uint32_t kCmdAttack = NetNameHash("CharacterEntity::OnCmdAttack");
constexpr uint32_t kCmdStopAttack = NetNameHash("CharacterEntity::OnCmdStopAttack");
constexpr uint32_t kCmdReload = NetNameHash("CharacterEntity::OnCmdReload");
constexpr uint32_t kCmdChangeWeapon = NetNameHash("CharacterEntity::OnCmdChangeWeapon");
constexpr uint32_t kCmdSendChat = NetNameHash("ChatterEntity::OnCmdSendChat");
constexpr uint32_t kTargetDead = NetNameHash("CharacterEntity::TargetDead");
constexpr uint32_t kTargetSpawn = NetNameHash("CharacterEntity::TargetSpawn");
constexpr uint32_t kRpcShowChat = NetNameHash("ChatterEntity::RpcShowChat");

// Spawn flags and transform flags (see the protocol notes).
constexpr uint8_t kSpawnOwned = 1, kSpawnPlayer = 2, kSpawnKnownFlags = 7;
constexpr uint8_t kPoseVelocity = TransformMessage::HasVelocity, kPoseCorrection = TransformMessage::Correction;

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

void SwarmClient::Send(bool reliable, const uint8_t* data, size_t size) {
    if (connection == nullptr || leaving) return;
    if (connection->Send(reliable ? NetChannel::Reliable : NetChannel::Unreliable, {data, size}))
        counters.bytesOut += size;
}

void SwarmClient::SendCommand(int behaviour, uint32_t callId) {
    SendCommand(behaviour, callId, [](NetWriter&) {});
}

template <typename WriteArgs>
void SwarmClient::SendCommand(int behaviour, uint32_t callId, WriteArgs&& writeArgs) {
    if (behaviour < 0) return;
    NetWriter w;
    w.WriteUInt16(LayerMessageId::Command);
    w.WriteNetId(netId);
    w.WriteUInt8(static_cast<uint8_t>(behaviour));
    w.WriteUInt32(callId);
    writeArgs(w);
    Send(true, w.Data(), w.Size());
}

// ---- what the server sends ----

void SwarmClient::OnReceived(std::span<const uint8_t> bytes) {
    counters.bytesIn += bytes.size();
    if (leaving) return;
    if (bytes.size() < 2) return Fault(0, "packet shorter than its id");
    const uint16_t id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    const std::span<const uint8_t> body = bytes.subspan(2);
    bool ok = true;
    switch (id) {
        case LayerMessageId::SceneChange: {
            NetReader r(body);
            const std::string scene = r.ReadString();
            if (!r.Ok()) return Fault(id, r.Error());
            NetWriter w;
            w.WriteUInt16(LayerMessageId::Ready);
            w.WriteString(scene);
            Send(true, w.Data(), w.Size());
            joinAskedAt = now;
            removed = false;
            // A new scene (a new match, maybe on another map) took every object with the old one,
            // this client's character too, without a destroy for each: it asks for a new player.
            netId = EmptyNetId;
            dead = false;
            stopAttackAt = -1;
            NetWriter extra;
            join.Serialize(extra);
            w.Reset();
            w.WriteUInt16(LayerMessageId::AddPlayer);
            w.WritePackedUInt32(0);
            w.WriteBytesAndSize(extra.Bytes());
            Send(true, w.Data(), w.Size());
            return;
        }
        case LayerMessageId::Spawn:
            ok = ReadSpawn(body);
            break;
        case LayerMessageId::Destroy:
            ok = ReadDestroy(body);
            break;
        case LayerMessageId::ClientCall:
            ok = ReadCall(body, false);
            break;
        case LayerMessageId::TargetCall:
            ok = ReadCall(body, true);
            break;
        case LayerMessageId::Transform:
            ok = ReadTransform(body);
            break;
        case OpMsgMatchStatus::kOpId:
            ok = ReadMatchStatus(body);
            break;
        case OpMsgKillNotify::kOpId:
            ++counters.kills;
            break;
        case OpMsgGameRule::kOpId: {
            NetReader r(body);
            OpMsgGameRule rule;
            if (!rule.Deserialize(r)) return Fault(id, r.Error());
            ruleName = rule.gameRuleName;
            break;
        }
        default:
            // State updates, list changes, scores and attacks concern objects this client does
            // not keep; their sizes count towards the traffic all the same.
            break;
    }
    if (!ok) Fault(id, "malformed body");
}

bool SwarmClient::ReadSpawn(std::span<const uint8_t> body) {
    NetReader r(body);
    const NetId id = r.ReadNetId();
    const uint8_t flags = r.ReadUInt8();
    const uint32_t templateId = r.ReadUInt32();
    const Vector3 at = r.ReadVector3();
    const Quaternion rotation = r.ReadQuaternion();
    (void)rotation;
    if (flags & kSpawnPlayer) (void)r.ReadPackedUInt32();
    const uint8_t blocks = r.ReadUInt8();
    for (uint8_t i = 0; i < blocks && r.Ok(); ++i) (void)r.ReadBytes(r.ReadPackedUInt32());
    if (!r.Ok() || (flags & ~kSpawnKnownFlags) != 0 || !std::isfinite(at.x) || !std::isfinite(at.y) ||
        !std::isfinite(at.z))
        return false;
    const bool mine = (flags & kSpawnOwned) && (flags & kSpawnPlayer);
    if (!mine || id == netId) return true;
    const auto found = layouts.find(templateId);
    if (found == layouts.end() || !found->second.Playable()) {
        report(*this, ClientEvent::Error, "unknown_player_template", std::to_string(templateId));
        Leave("unknown_player_template");
        return true;
    }
    netId = id;
    layout = found->second;
    position = home = at;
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
    SendCommand(layout.character, kCmdReady);
    report(*this, ClientEvent::Joined, "", std::to_string(id));
    return true;
}

bool SwarmClient::ReadDestroy(std::span<const uint8_t> body) {
    NetReader r(body);
    const NetId id = r.ReadNetId();
    if (!r.Ok()) return false;
    // The server removed this client's character; it waits for the next spawn like a client does.
    if (id == netId && netId != EmptyNetId) {
        netId = EmptyNetId;
        removed = true;
    }
    return true;
}

bool SwarmClient::ReadCall(std::span<const uint8_t> body, bool target) {
    NetReader r(body);
    const NetId id = r.ReadNetId();
    (void)r.ReadUInt8();
    const uint32_t callId = r.ReadUInt32();
    if (!r.Ok()) return false;
    if (id != netId || netId == EmptyNetId) return true;
    if (target && callId == kTargetDead) {
        dead = true;
        deadAt = now;
    } else if (target && callId == kTargetSpawn) {
        const Vector3 at = r.ReadVector3();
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
    } else if (!target && callId == kRpcShowChat) {
        ++counters.chatsShown;
    }
    return true;
}

bool SwarmClient::ReadTransform(std::span<const uint8_t> body) {
    NetReader r(body);
    TransformMessage pose;
    if (!pose.Read(r)) return false;
    const NetId id = pose.netId;
    const uint8_t flags = pose.flags;
    const Vector3 at = pose.position;
    if (id == netId && netId != EmptyNetId && (flags & kPoseCorrection)) {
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

bool SwarmClient::ReadMatchStatus(std::span<const uint8_t> body) {
    NetReader r(body);
    OpMsgMatchStatus status;
    if (!status.Deserialize(r)) return false;
    if (status.isMatchEnded && !matchEnded) ++counters.matchEnds;
    matchEnded = status.isMatchEnded;
    return true;
}

// ---- playing ----

void SwarmClient::Play() {
    if (matchEnded) return;
    if (dead) {
        if (now - deadAt >= kRespawnDelay) {
            SendCommand(layout.character, kCmdRespawn, [](NetWriter& w) { w.WriteBool(false); });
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
        SendCommand(layout.character, kCmdStopAttack);
        SendCommand(layout.character, kCmdSetActiveAim, [](NetWriter& w) { w.WriteBool(false); });
    }
    if (now >= nextAttackAt) {
        nextAttackAt = now + RandomIn(0.8, 2.0);
        stopAttackAt = now + RandomIn(0.2, 0.5);
        SendCommand(layout.character, kCmdAttack);
        SendCommand(layout.character, kCmdSetActiveAim, [](NetWriter& w) { w.WriteBool(true); });
        ++counters.attacks;
    }
    if (now >= nextReloadAt) {
        nextReloadAt = now + RandomIn(4, 8);
        SendCommand(layout.character, kCmdReload);
        ++counters.reloads;
    }
    if (now >= nextSwitchAt) {
        nextSwitchAt = now + RandomIn(6, 12);
        const int32_t slot = static_cast<int32_t>(random() % 3);
        SendCommand(layout.character, kCmdChangeWeapon,
                    [slot](NetWriter& w) { w.WritePackedUInt32(static_cast<uint32_t>(slot)); });
        ++counters.switches;
    }
    if (now >= nextChatAt && layout.chatter >= 0) {
        nextChatAt = now + RandomIn(8, 16);
        const std::string line = kChatLines[random() % kChatLines.size()];
        SendCommand(layout.chatter, kCmdSendChat, [&line](NetWriter& w) { w.WriteString(line); });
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
    NetWriter w;
    w.WriteUInt16(LayerMessageId::Transform);
    w.WriteNetId(netId);
    w.WriteUInt8(static_cast<uint8_t>(layout.transform));
    w.WriteUInt8(kPoseVelocity);
    w.WriteVector3(position);
    w.WriteQuaternion(Quaternion::Euler(0, yaw, 0));
    w.WriteVector3(heading * kWalkSpeed);
    Send(false, w.Data(), w.Size());
    ++counters.poses;
}

}  // namespace arena::swarm
