/*
 * Turns the state of a running match into one-line events on stdout and decides when the server
 * process should quit. Each frame step first makes the start-up report if it is still due, then
 * checks the stop signal, the time limit and whether the host still serves, and only then compares
 * the connections with those remembered from the previous look. Kills and ranks arrive through
 * subscriptions instead. Lines go out through Emit, and names pass through Token so that a line
 * can still be split at its separators.
 */
#include "apps/arena-server/server_reporter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/ui/utf8.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/combat/character_entity.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/simple_lan_network_discovery.h"

namespace arena::server {

ARENA_REGISTER(ServerReporter)

volatile std::sig_atomic_t stopSignal = 0;

namespace {
// Latched for the rest of the process: nothing sets it back, so lines do not resume in the middle
// of a stream.
bool eventOutputLost = false;
}  // namespace

void Emit(const std::string& line) {
    if (eventOutputLost) return;
    // A reader that went away (a closed pipe, a dead log shipper) costs the events, not the
    // match: the server serves on and says so once on stderr.
    const bool written =
        std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (written) return;
    eventOutputLost = true;
    // errno still holds the cause of the failed write here; a library call placed before this line
    // could overwrite it.
    Log::Warning("[arena-server] event output lost ({}); serving on without event lines", std::strerror(errno));
}

bool EventOutputLost() {
    return eventOutputLost;
}

std::string Token(const std::string& text) {
    // Player names come from the network: no control byte (a terminal escape) and no ill-formed
    // UTF-8 reaches the output.
    std::string out = utf8::Repaired(text);
    // Repaired first, replaced second: in well-formed UTF-8 the bytes of a multi-byte character
    // are all 0x80 or above, so this byte-wise pass cannot cut one apart. "Al=B c" becomes
    // "Al_B_c".
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '=' || c == ',' || c == ':') c = '_';
    }
    return out.empty() ? "-" : out;
}

void ServerReporter::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    // `started` stays false here, so the start-up block waits for the first frame that has a
    // manager.
    if (m == nullptr) return;
    if (!started) {
        // Every OnStart ran before this first frame step, the dedicated start-up with them.
        started = true;
        if (!m->IsServerActive()) {
            Emit(fmt::format("event=server_start_failed port={}", m->networkPort));
            startFailed = true;
            Application::Quit(1);
            return;
        }
        ReportStart(*m);
        // Subscribed once, after event=server_started is out, so no kill line can come before it.
        killSubscription = BaseNetworkGameManager::onServerKillNotify().Add(
            Life(), [](const std::string& killer, const std::string& victim, const std::string& weapon) {
                Emit("event=kill killer=" + Token(killer) + " victim=" + Token(victim) + " weapon=" + Token(weapon));
            });
        rankSubscription = BRCharacterEntityExtra::onServerRankDecided().Add(
            Life(), [](BRCharacterEntityExtra& extra, int32_t rank) {
                // An extra without a character still gets its rank line, with name=- from the
                // empty text.
                const CharacterEntity* character = extra.TempCharacterEntity();
                Emit(fmt::format("event=rank name={} rank={}",
                                 Token(character != nullptr ? character->playerName.Get() : ""), rank));
            });
        if (announcePort > 0) Announce(*m);
    }
    if (stopSignal != 0) {
        Emit(fmt::format("event=stop_requested signal={}", static_cast<int>(stopSignal)));
        Log::Info("[arena-server] stopping on signal {}", static_cast<int>(stopSignal));
        // Cleared once handled, so frames that still run before the loop ends do not report the
        // same signal again.
        stopSignal = 0;
        Application::Quit(0);
    }
    if (duration > 0 && Time::RealTimeSinceStartup() >= duration) {
        Emit("event=duration_reached");
        // Zero means no limit, which also keeps the event from being printed twice.
        duration = 0;
        Application::Quit(0);
    }
    if (!m->IsServerActive()) {
        // The rule stopped the host (a battle royale does, a countdown after its end): the run
        // is over.
        if (!hostStopped) {
            hostStopped = true;
            Emit("event=host_stopped");
            Application::Quit(0);
        }
        // Taken on each frame after the host went down, so the connection and score reports below
        // run only while it serves.
        return;
    }
    if (botOnly) {
        for (NetConnection* c : m->Connections()) {
            // Observers stay connected even on a bot-only server, since the match recorder is one.
            if (!c->IsConnected() || c->IsObserver()) continue;
            Emit(fmt::format("event=client_refused id={} reason=bot_only", c->Id()));
            c->Disconnect(DisconnectReason::ServerFull);
        }
    }
    ReportConnections(*m);
    if (printScores && Time::UnscaledTime() >= nextScoresAt) {
        // Counted from this print and not from the planned time, so a long stall gives one table
        // instead of a burst of late ones.
        nextScoresAt = Time::UnscaledTime() + 1.0;
        EmitScores(*m);
    }
}

// A manager without a rule is reported as rule=none bots=0 and still counts as started.
void ServerReporter::ReportStart(BaseNetworkGameManager& m) {
    const BaseNetworkGameRule* rule = m.gameRule;
    Emit(fmt::format("event=server_started port={} rule={} bots={} scene={} max_connections={} pid={}",
                     m.Port(), rule ? Token(rule->Name()) : "none", rule ? rule->botCount : 0,
                     Token(m.onlineScene), m.maxConnections, static_cast<long>(getpid())));
}

// A failure here costs only an event=error line; the match is served whether or not the room is
// broadcast.
void ServerReporter::Announce(BaseNetworkGameManager& m) {
    SimpleLanNetworkDiscovery* discovery = m.Discovery();
    if (discovery == nullptr) {
        Emit("event=error reason=no_discovery_component");
        return;
    }
    discovery->broadcastPort = announcePort;
    // As a LAN host: the room record, rewritten whenever the player count changes.
    m.isLanHost = true;
    // The port and the room record are in place before the discovery starts, so its first
    // broadcast can already carry them.
    m.WriteBroadcastData();
    if (!discovery->Initialize() || !discovery->StartAsServer()) {
        Emit(fmt::format("event=error reason=announce_failed port={}", announcePort));
        return;
    }
    Emit(fmt::format("event=announcing port={}", announcePort));
}

// Builds a fresh picture of the connections and prints only the differences from the last one. A
// client that connects, gets ready and gets its player between two looks prints those three lines
// in that order; one that comes and goes between two looks prints nothing.
void ServerReporter::ReportConnections(BaseNetworkGameManager& m) {
    std::map<NetConnectionId, Seen> now;
    for (NetConnection* c : m.Connections()) {
        if (c->IsObserver()) continue;  // the recorder is no client
        // Creates the entry at once, so a connection that has no player yet is remembered too and
        // not announced again.
        Seen& seen = now[c->Id()];
        const auto before = connections.find(c->Id());
        const Seen old = before != connections.end() ? before->second : Seen{};
        if (before == connections.end())
            Emit(fmt::format("event=client_connected id={} address={}", c->Id(), Token(c->Address())));
        seen.ready = c->isReady;
        if (seen.ready && !old.ready) Emit(fmt::format("event=client_ready id={}", c->Id()));
        for (const PlayerController& p : m.PlayerControllers(*c)) {
            SceneObject* object = p.object.Get();
            if (object == nullptr) continue;
            const auto* identity = object->GetComponent<NetIdentity>();
            const NetId netId = identity ? identity->GetNetId() : 0;
            seen.players.insert(netId);
            // If the last look had player 7 and this one has 7 and 12, only 12 gets a line.
            if (old.players.contains(netId)) continue;
            const auto* character = object->GetComponent<BaseNetworkGameCharacter>();
            Emit(fmt::format("event=player_added id={} netid={} name={} characters={}", c->Id(), netId,
                             Token(character ? character->playerName.Get() : std::string()),
                             m.Characters().size()));
        }
    }
    for (const auto& [id, seen] : connections)
        if (now.find(id) == now.end())
            Emit(fmt::format("event=client_disconnected id={} characters={}", id, m.Characters().size()));
    // Replaced last, because the loop above needs the old picture to find who is gone.
    connections = std::move(now);
}

void EmitScores(BaseNetworkGameManager& m) {
    std::string rows;
    const std::vector<NetworkGameScore> scores = m.GetSortedScores();
    // Levels are read from the characters and matched to the score rows by net id. A row whose
    // character is not listed, or is no CharacterEntity, prints level 0.
    std::map<NetId, int32_t> levels;
    for (const Ref<BaseNetworkGameCharacter>& c : m.Characters())
        if (const auto* character = dynamic_cast<const CharacterEntity*>(c.Get()))
            levels[character->GetNetId()] = character->level;
    for (const NetworkGameScore& s : scores) {
        if (!rows.empty()) rows += ',';
        const auto level = levels.find(s.netId);
        // A row may read 12:Ann:30:3:1:2:5. Token takes ':' and ',' out of the name, so the
        // columns stay countable.
        rows += fmt::format("{}:{}:{}:{}:{}:{}:{}", s.netId, Token(s.playerName), s.score, s.killCount,
                            s.assistCount, s.dieCount, level != levels.end() ? level->second : 0);
    }
    Emit(fmt::format("event=scores count={} rows={}", scores.size(), rows.empty() ? "-" : rows));
}

}  // namespace arena::server
