/*
 * Drives one run as a chain of states checked every frame: start, listen for a room if asked to,
 * connect, follow the character, end. Callbacks for errors, notices, broadcasts and match messages
 * arrive between these checks and mostly leave their news in fields, which the frame step or a
 * later event line picks up. Each change is printed once because the last reported value is kept
 * beside it. Every way out goes through End, which keeps the first exit code.
 */
#include "apps/arena-headless/headless_client.h"

#include "apps/arena-headless/headless_profile.h"

#include <fmt/format.h>

#include <cstdio>

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_address.h"
#include "engine/net/transport.h"
#include "engine/scene/world.h"
#include "engine/wire/net_message_ids.h"
#include "src/client/client_join.h"
#include "src/combat/character_entity.h"
#include "src/combat/game_network_manager.h"
#include "src/data/base_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "src/match/chatter_entity.h"
#include "src/match/network_discovery_data.h"
#include "src/match/op_msgs.h"
#include "src/match/simple_lan_network_discovery.h"
#include "src/rewards/match_reward_handler.h"

namespace arena::headless {

ARENA_REGISTER(HeadlessClient)

namespace {

// Each row is netId:name:score:kills:assists:deaths and rows are joined by commas, as in
// 7:P1:120:3:1:2. An empty table gives "-", so the field in the event line still has a value.
std::string Rows(const std::vector<NetworkGameScore>& scores) {
    std::string rows;
    for (const NetworkGameScore& s : scores)
        rows += (rows.empty() ? "" : ",") + fmt::format("{}:{}:{}:{}:{}:{}", s.netId, Token(s.playerName),
                                                        s.score, s.killCount, s.assistCount, s.dieCount);
    return rows.empty() ? "-" : rows;
}

}  // namespace

void HeadlessClient::OnFrame() {
    GameNetworkManager* m = manager.Get();
    if (ended || m == nullptr) return;
    if (!started) {
        // Every OnStart ran before this first frame step: the catalog has repaired the profile.
        started = true;
        Start();
        return;
    }
    // Measured from the start of the process, not from joining, and checked before the listening
    // branch so that the limit also covers the wait for a room. Zero means no limit.
    if (options.duration > 0 && Time::RealTimeSinceStartup() >= options.duration) {
        Emit("event=duration_reached");
        // A run that never had a player in the match did not do what it was started for.
        if (!joined)
            Emit(fmt::format("event=error reason=never_joined connected={}", connected ? "yes" : "no"));
        End(joined ? 0 : 1);
        return;
    }
    // While listening there is no connection to look at, so the rest of the step waits until
    // OnBroadcast has accepted a room.
    if (listening) {
        if (Time::RealTimeSinceStartup() >= listenUntil) {
            Emit(fmt::format("event=error reason=no_room_heard seconds={}", options.discoverTimeout));
            End(1);
        }
        return;
    }
    if (!connecting) return;
    if (!connected && m->IsClientConnected()) {
        connected = true;
        Emit(fmt::format("event=connected address={} port={}", Token(m->networkAddress), m->networkPort));
    }
    // Asks for connected first, because a client that is still connecting must not be taken for
    // one that lost its server.
    if (connected && !m->IsClientActive()) {
        // The error event names the reason first; this is the fallback for an end without one.
        Emit("event=disconnected reason=closed");
        End(0);
        return;
    }
    // Goes before the two calls below: it sets joined and joinedAt, from which both CountTraffic
    // and Vote measure their time.
    FollowLocalCharacter();
    CountTraffic();
    Vote();
    if (matchEnded && !m->IsMatchEnded()) {
        // The server's next match: the device passes from one match to the next here.
        matchEnded = false;
        (void)MatchRewardHandler::HandOut();
    }
    if (!matchEnded && m->IsMatchEnded()) {
        matchEnded = true;
        // May be null when no local character exists at the end; the line is then printed with
        // zeros.
        const CharacterEntity* me = client::LocalCharacter();
        // rank: the place on the score table; br_rank: the place the battle royale decided.
        const int32_t brRank = BattleRoyaleRank(me);
        Emit(fmt::format("event=match_ended rule={} rank={}{} score={} kills={} deaths={} level={}",
                         Token(m->gameRule ? m->gameRule->Name() : ""), me ? me->rank : 0,
                         brRank >= 0 ? fmt::format(" br_rank={}", brRank) : "", me ? me->score.Get() : 0,
                         me ? me->killCount.Get() : 0, me ? me->dieCount.Get() : 0,
                         me ? me->level.Get() : 0));
        // The table is the last one received from the server. If none came, this prints count=0
        // and rows=-.
        Emit(fmt::format("event=final_scores count={} rows={}", lastScores.size(), Rows(lastScores)));
        End(0);
    }
}

// Takes this object's handlers off the shared events, since they capture this and must not be
// called after it is gone.
void HeadlessClient::OnDestroy() {
    BaseNetworkGameManager::onClientError().Remove(errorSubscription);
    BaseNetworkGameManager::onClientNotice().Remove(noticeSubscription);
    SimpleLanNetworkDiscovery::onReceivedBroadcast().Remove(broadcastSubscription);
}

// The flags are applied to the profile first, because connecting joins with what is stored there.
// A flag that cannot be applied ends the run with code 2 before any network use, with the reason
// on stderr and in an event line.
void HeadlessClient::Start() {
    std::string error;
    if (!ApplyProfileFlags(options, error)) {
        std::fprintf(stderr, "arena-headless: %s\n", error.c_str());
        Emit("event=error reason=bad_flag message=" + Token(error));
        End(2);
        return;
    }
    // Both handlers are added before connecting, so an error or notice raised during the attempt
    // is not missed.
    errorSubscription =
        BaseNetworkGameManager::onClientError().Add(Life(), [this](int32_t code) { OnClientError(code); });
    noticeSubscription =
        BaseNetworkGameManager::onClientNotice().Add(Life(), [this](const std::string& text) {
            Emit("event=notice text=" + Token(text));
            // rfind with position 0 tests whether the text starts with "vote: ". The second phrase
            // has to be there too, so other notices about a vote do not count. Only a flag is set
            // here; the answer is sent by Vote in the frame step.
            if (text.rfind("vote: ", 0) == 0 && text.find("say /yes or /no") != std::string::npos)
                voteHeard = true;
        });
    // The stored balances as the run starts (after a reward an earlier run left has been credited).
    ReportBalances();
    if (!options.discover) {
        Connect(options.host, options.port);
        return;
    }
    GameNetworkManager* m = manager.Get();
    SimpleLanNetworkDiscovery* discovery = m->Discovery();
    if (discovery == nullptr) {
        Emit("event=error reason=no_discovery_component");
        End(1);
        return;
    }
    // Has to be set before FindLanHosts starts listening. Zero keeps the port the component
    // already has.
    if (options.discoveryPort > 0) discovery->broadcastPort = options.discoveryPort;
    broadcastSubscription = SimpleLanNetworkDiscovery::onReceivedBroadcast().Add(
        Life(), [this](const std::string& from, const std::string& data) { OnBroadcast(from, data); });
    listening = true;
    listenUntil = Time::RealTimeSinceStartup() + options.discoverTimeout;
    m->FindLanHosts();
    Emit(fmt::format("event=listening port={}", discovery->broadcastPort));
}

// Nothing is sent until the player has joined and a local chatter exists. A vote heard earlier
// stays flagged and is answered on the first frame when both are there.
void HeadlessClient::Vote() {
    ChatterEntity* chatter = ChatterEntity::Local();
    if (chatter == nullptr || joinedAt < 0) return;
    // With the player joined at second 12.5 and voteAt at 1, the call goes out on the first frame
    // from 13.5 on, and voteCalled keeps it to one per run.
    if (!options.vote.empty() && !voteCalled && Time::RealTimeSinceStartup() - joinedAt >= options.voteAt) {
        voteCalled = true;
        chatter->CmdSendChat("/vote " + options.vote);
        Emit("event=vote_called text=" + Token(options.vote));
    }
    if (voteHeard && !options.voteAnswer.empty()) {
        // Cleared with each answer, so the next vote the server announces gets its own.
        voteHeard = false;
        chatter->CmdSendChat("/" + options.voteAnswer);
        Emit("event=vote_cast answer=" + options.voteAnswer);
    }
}

// Sets connecting first, which lets OnFrame go on to the connection checks. If the client cannot
// be started the run ends with code 1, so callers need not act on the result.
bool HeadlessClient::Connect(const std::string& host, int port) {
    connecting = true;
    if (!client::StartGameClientAt(*manager.Get(), host, port)) {
        End(1);
        return false;
    }
    client::WatchMatchMessages(
        manager, [this](const OpMsgKillNotify& message) { OnKillNotice(message); },
        [this](const std::vector<NetworkGameScore>& scores) { lastScores = scores; });
    return true;
}

// Takes the first usable room and ignores later broadcasts. Text that is not a room, a sender that
// is not loopback or a port outside 1 to 65535 only logs a warning, and listening goes on until
// listenUntil.
void HeadlessClient::OnBroadcast(const std::string& fromAddress, const std::string& data) {
    if (!listening) return;
    NetworkDiscoveryData room;
    if (!NetworkDiscoveryData::FromBroadcastText(data, room)) {
        Log::Warning("[arena-headless] a broadcast from {} is not a room; listening on", fromAddress);
        return;
    }
    // Only rooms on this machine's loopback network are joined.
    if (!IsLoopbackHost(fromAddress) || room.networkPort < 1 || room.networkPort > 65535) {
        Log::Warning("[arena-headless] ignoring the room of {} port {}", fromAddress, room.networkPort);
        return;
    }
    // Cleared before connecting, so that another broadcast cannot start a second connection and
    // OnFrame stops watching the listening time.
    listening = false;
    Emit(fmt::format("event=room_found address={} port={} room={} scene={} players={}/{}", Token(fromAddress),
                     room.networkPort, Token(room.roomName), Token(room.sceneName), room.numPlayers,
                     room.maxPlayers));
    if (SimpleLanNetworkDiscovery* discovery = manager->Discovery()) discovery->StopBroadcast();
    Connect(fromAddress, room.networkPort);
}

// ClientErrorLines gives the exit code for the error. The check on ended comes first, so an error
// raised while the run is already closing prints nothing.
void HeadlessClient::OnClientError(int32_t code) {
    if (ended) return;
    End(client::ClientErrorLines(code, connected, true));
}

void HeadlessClient::OnKillNotice(const OpMsgKillNotify& message) {
    client::EmitKillLines(message, playerName);
    // playerName is empty until the character has been seen, so notices before that match nobody.
    // The killer is kept for the died line, which waits until FollowLocalCharacter sees the hit
    // points at zero.
    if (!playerName.empty() && message.victimName == playerName) {
        lastKiller = message.killerName;
        lastWeapon = message.weaponId;
    }
}

// Compares the character with what was last reported and prints the differences. It does nothing
// while there is no local character, and the joined part runs once per run, so the name and join
// time stay those of the first sight.
void HeadlessClient::FollowLocalCharacter() {
    CharacterEntity* me = client::LocalCharacter();
    if (me == nullptr) return;
    if (!joined) {
        joined = true;
        joinedAt = Time::RealTimeSinceStartup();
        playerName = me->playerName.Get();
        Emit(fmt::format("event=joined netid={} name={} body={} head={} weapons={}", me->GetNetId(),
                         Token(playerName), Token(me->selectCharacter), Token(me->selectHead),
                         Token(me->selectWeapons)));
    }
    const bool nowAlive = me->hp > 0;
    spawnLine.Follow(*me, playerName);
    // Only the step from alive to dead prints a line; a body that stays dead prints no more.
    if (!nowAlive && alive) {
        Emit(fmt::format("event=died name={} killer={} weapon={}", Token(playerName), Token(lastKiller),
                         Token(lastWeapon)));
        // Cleared so that a later death without a kill notice does not name this killer again.
        lastKiller.clear();
        lastWeapon.clear();
    }
    alive = nowAlive;
    if (me->score.Get() != lastScore) {
        lastScore = me->score.Get();
        Emit(fmt::format("event=score name={} score={} kills={} level={}", Token(playerName), lastScore,
                         me->killCount.Get(), me->level.Get()));
    }
    ReportBalances();
}

// The first call prints every currency, because nothing is known yet. After that a balance that
// stays at 100 is silent and a change to 105 prints one line.
void HeadlessClient::ReportBalances() {
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (save == nullptr) return;
    for (const auto& [id, setting] : MonetizationManager::Currencies()) {
        const int32_t amount = save->GetCurrency(id);
        const auto known = balances.find(id);
        if (known != balances.end() && known->second == amount) continue;
        balances[id] = amount;
        Emit(fmt::format("event=balance currency={} amount={}", Token(id), amount));
    }
}

// Works by difference: it copies the received totals once, then subtracts them when the time is
// up. With the player joined at second 10 and 20 seconds asked for, the copy is made at about 13
// and the report comes at about 33. It reports once per run.
void HeadlessClient::CountTraffic() {
    // Past the joining burst (the spawn of every object), so the figure is the match's steady flow.
    constexpr double kSettle = 3;
    GameNetworkManager* m = manager.Get();
    if (options.trafficSeconds <= 0 || trafficReported || !joined || m == nullptr) return;
    const double now = Time::RealTimeSinceStartup();
    if (trafficFrom < 0) {
        if (now - joinedAt < kSettle) return;
        trafficFrom = now;
        trafficAtStart = m->ClientReceivedTally();
        datagramBytesAtStart = m->ClientTraffic().socketBytesIn;
        return;
    }
    // The time that really passed, which can be a little over the one asked for as it is checked
    // once a frame. The rates below divide by this.
    const double seconds = now - trafficFrom;
    if (seconds < options.trafficSeconds) return;
    trafficReported = true;
    struct Kind {
        const char* name;
        uint64_t messages = 0, bytes = 0;
    };
    // The order is tied to the indexes kindOf returns: a kind added or moved here needs the same
    // change there.
    std::vector<Kind> kinds{{"state"}, {"lists"}, {"transforms"}, {"calls"}, {"game"}, {"spawns"}, {"other"}};
    auto kindOf = [](uint16_t id) -> size_t {
        switch (id) {
            case LayerMessageId::StateUpdate: return 0;
            case LayerMessageId::ListChange: return 1;
            case LayerMessageId::Transform: return 2;
            case LayerMessageId::ClientCall:
            case LayerMessageId::TargetCall: return 3;
            case LayerMessageId::Spawn:
            case LayerMessageId::Destroy: return 5;
            // Reached only by ids not named above: those from FirstGameMessageId up count as game,
            // the rest as other.
            default: return id >= FirstGameMessageId ? 4 : 6;
        }
    };
    uint64_t total = 0;
    for (const auto& [id, tally] : m->ClientReceivedTally()) {
        const auto before = trafficAtStart.find(id);
        // A message id first received after the copy has no earlier tally and counts from zero.
        // One that stood at 500 messages and is now at 1700 adds 1200.
        const NetManager::ReceivedTally start =
            before != trafficAtStart.end() ? before->second : NetManager::ReceivedTally{};
        Kind& kind = kinds[kindOf(id)];
        kind.messages += tally.messages - start.messages;
        kind.bytes += tally.bytes - start.bytes;
        total += tally.bytes - start.bytes;
    }
    for (const Kind& k : kinds)
        Emit(fmt::format("event=traffic kind={} messages={} bytes={} bytes_per_second={:.0f}", k.name, k.messages,
                         k.bytes, static_cast<double>(k.bytes) / seconds));
    // Bytes read from the socket over the same span, so this figure can be compared with the sum
    // of the message bytes in total.
    const uint64_t wire = m->ClientTraffic().socketBytesIn - datagramBytesAtStart;
    Emit(fmt::format("event=traffic kind=all seconds={:.1f} bytes={} bytes_per_second={:.0f} "
                     "udp_bytes_per_second={:.0f} characters={}",
                     seconds, total, static_cast<double>(total) / seconds, static_cast<double>(wire) / seconds,
                     World::Get().FindAllOfType<CharacterEntity>().size()));
}

// The first call decides: later ones change neither the exit code nor quit again. The ended flag
// also stops OnFrame from doing any more work.
void HeadlessClient::End(int code) {
    if (ended) return;
    ended = true;
    exitCode = code;
    Application::Quit(code);
}

}  // namespace arena::headless
