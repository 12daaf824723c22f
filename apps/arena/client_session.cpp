/*
 * Runs one client session as a state machine polled once a frame: OnFrame compares what the
 * network manager reports with flags kept from earlier frames and writes an event line where they
 * differ. The first frame goes to Start, which replays, hosts or connects, or leaves it to the
 * menu; later frames follow the connection, the local character and the end of the match. In a
 * menu run FollowMenu gates those steps, and LeaveMatch resets the flags so the same object can
 * follow another match. End latches `ended`, after which frames and client errors are ignored.
 */
#include "apps/arena/client_session.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "apps/arena/client_menu.h"
#include "apps/arena/replay_controls.h"
#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/crypto/secret.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/client/client_join.h"
#include "src/client/replay_server.h"
#include "src/combat/character_entity.h"
#include "src/combat/death_match_network_game_rule.h"
#include "src/combat/game_network_manager.h"
#include "src/data/player_save.h"
#include "src/hud/ui_gameplay.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/op_msgs.h"
#include "src/rewards/match_reward_handler.h"

namespace arena::client {

ARENA_REGISTER(ClientSession)

void ClientSession::OnFrame() {
    GameNetworkManager* m = manager.Get();
    if (ended || m == nullptr) return;
    if (!started) {
        // Every OnStart ran before this first frame step: the catalog has repaired the profile.
        started = true;
        Start();
        return;
    }
    // Tested before the menu gate, so the time limit also ends a run that sits in the menu. The
    // clock counts from startup, not from the start of a match, and a duration of 0 means no
    // limit.
    if (options.duration > 0 && Time::RealTimeSinceStartup() >= options.duration) {
        Emit("event=duration_reached");
        End(0);
        return;
    }
    if (options.MenuMode() && !FollowMenu()) return;
    // `connected` must be set before the test for a lost connection below: a client that has not
    // connected yet would otherwise be reported as closed. LeaveMatch clears it again, so each
    // match from the menu gets its own line.
    if (!connected && m->IsClientConnected()) {
        connected = true;
        Emit(fmt::format("event=connected address={} port={}", Token(m->networkAddress),
                         m->IsServerActive() ? static_cast<int>(m->Port()) : m->networkPort));
    }
    if (connected && !m->IsClientActive()) {
        Emit("event=disconnected reason=closed");
        if (inMatch)
            LeaveMatch();
        else
            End(0);
        return;
    }
    // The name is copied while the rule is there, so the match_ended and next_match lines can
    // still print it when gameRule is null.
    if (m->gameRule != nullptr) ruleName = m->gameRule->Name();
    FollowLocalCharacter();
    if (matchEnded && nextMatchAt >= 0) PlayNextMatch(*m);
    if (matchEnded && !m->IsMatchEnded()) {
        // The server's next match: one end line per match, and the device passes from one match
        // to the next here, where its menu would have shown the last one's reward.
        matchEnded = false;
        (void)MatchRewardHandler::HandOut();
    }
    // `matchEnded` makes this fire once per match although IsMatchEnded stays true for many
    // frames. Only a host sets nextMatchAt; a plain client keeps -1 and so never enters
    // PlayNextMatch. With the fallback wait of 10 seconds, a match that ends at 100 is due to be
    // followed at 110. Without a local character the three scores print as 0.
    if (!matchEnded && m->IsMatchEnded()) {
        matchEnded = true;
        if (m->IsServerActive()) nextMatchAt = Time::UnscaledTime() + NextMatchSeconds(m->gameRule);
        const CharacterEntity* me = LocalCharacter();
        Emit(fmt::format("event=match_ended rule={} score={} kills={} deaths={}", Token(ruleName),
                         me ? me->score.Get() : 0, me ? me->killCount.Get() : 0,
                         me ? me->dieCount.Get() : 0));
    }
}

// A null rule is allowed: dynamic_cast gives null for it, so both tests fail and the fallback is
// returned.
double NextMatchSeconds(const BaseNetworkGameRule* rule) {
    if (const auto* deathmatch = dynamic_cast<const DeathMatchNetworkGameRule*>(rule))
        return deathmatch->endMatchCountDown;
    if (const auto* royale = dynamic_cast<const BattleRoyaleNetworkGameRule*>(rule))
        return royale->endMatchCountDown;
    return ClientSession::kNextMatchSeconds;
}

// Called every frame from the end of a hosted match until the deadline, handing the HUD the time
// to count down to. At the deadline nextMatchAt goes back to -1 before anything else happens, so
// the stop or the next match is triggered once. For a match from the menu only the host is stopped
// here; OnFrame calls LeaveMatch when it sees the client inactive.
void ClientSession::PlayNextMatch(GameNetworkManager& m) {
    UIGameplay* hud = World::Get().FindFirstOfType<UIGameplay>();
    if (hud != nullptr) hud->nextMatchAt = nextMatchAt;
    if (Time::UnscaledTime() < nextMatchAt) return;
    nextMatchAt = -1;
    if (hud != nullptr) hud->nextMatchAt = -1;
    if (inMatch) {
        // A match the menu hosted ends back in the menu (a battle royale's rule may have stopped
        // its host already).
        Emit("event=return_to_menu by=match_end");
        if (m.IsServerActive()) m.StopHost();
        return;
    }
    Emit(fmt::format("event=next_match rule={}", Token(ruleName)));
    m.StartNextMatch();
}

// The error event is static and its handler captures `this`, so the subscription must not outlast
// the session.
void ClientSession::OnDestroy() {
    BaseNetworkGameManager::onClientError().Remove(errorSubscription);
}

// The order matters: the room password and the error handler are in place before anything hosts or
// connects, so an attempt uses the password and its errors are heard. An unreadable password file
// ends the run with 2 before either is set.
void ClientSession::Start() {
    if (options.name) PlayerSave::SetPlayerName(*options.name);
    std::string password, error;
    if (!Secret::FromFileOrEnvironment(options.passwordFile, "ARENA_ROOM_PASSWORD", password, error)) {
        Log::Error("[arena] --password-file: {}", error);
        Emit("event=error reason=bad_password_file");
        End(2);
        return;
    }
    manager->SetRoomPassword(std::move(password));
    errorSubscription =
        BaseNetworkGameManager::onClientError().Add(Life(), [this](int32_t code) { OnClientError(code); });
    if (options.MenuMode()) return;  // the menu's buttons start each match
    // This local hides the member of the same name, which OnFrame has already set. A replay file
    // takes precedence over hosting, and hosting over connecting. A false result means that End
    // has been called, so no messages are watched.
    const bool started = !options.replayFile.empty() ? Replay() : options.hostGame ? StartHost() : Connect();
    if (started) WatchMessages();
}

// Returns true once a server or client is active, even if the connection is not made yet, so a
// join in progress already counts as a match. That lets OnClientError bring a failed join back
// through LeaveMatch. Escape is handled here only while neither is active; during a match it does
// not quit the run.
bool ClientSession::FollowMenu() {
    GameNetworkManager* m = manager.Get();
    if (inMatch) return true;
    if (Input::GetKeyDown(KeyCode::Escape) && !m->IsServerActive() && !m->IsClientActive()) {
        if (CloseTopPanel()) return false;  // Esc backs out of a panel before it quits
        Emit("event=stop_requested by=escape");
        End(0);
        return false;
    }
    if (!m->IsServerActive() && !m->IsClientActive()) return false;
    inMatch = true;
    if (m->IsServerActive()) EmitHosting();
    WatchMessages();
    return true;
}

void ClientSession::LeaveMatch() {
    // The network manager loads its offline scene, the menu, by itself.
    inMatch = false;
    // If this stayed true, the next match from the menu would print no connected line, and its
    // client would count as lost if it were inactive before connecting.
    connected = false;
    joined = false;
    alive = false;
    matchEnded = false;
    nextMatchAt = -1;
    spawnLine = {};
    Emit("event=left_match");
}

void ClientSession::EmitHosting() {
    GameNetworkManager* m = manager.Get();
    const BaseNetworkGameRule* rule = m->gameRule;
    Emit(fmt::format("event=hosting port={} rule={} bots={} scene={}", m->Port(),
                     Token(rule ? rule->Name() : ""), rule ? rule->botCount : 0, Token(m->onlineScene)));
}

// Everything the host depends on (rule, scene, port) is set on the manager before StartLanHost.
// Each failure prints its reason and ends the run with 1.
bool ClientSession::StartHost() {
    GameNetworkManager* m = manager.Get();
    BaseNetworkGameRule* rule = BaseNetworkGameInstance::FindRule(options.rule);
    if (rule == nullptr) {
        Emit("event=error reason=unknown_rule rule=" + Token(options.rule));
        End(1);
        return false;
    }
    // Only options that were given enter the map. The match time is rounded up to whole seconds,
    // so 90.2 is passed as "91" and 0.5 as "1" rather than "0".
    std::map<std::string, std::string> configs;
    if (options.bots) configs[BaseNetworkGameRule::BotCountKey] = std::to_string(*options.bots);
    if (options.matchTime > 0)
        configs[BaseNetworkGameRule::MatchTimeKey] =
            std::to_string(static_cast<int>(std::ceil(options.matchTime)));
    rule->ReadConfigs(configs);
    m->gameRule = rule;
    // The host plays match after match as a dedicated server does: a rule that would stop the
    // host at its end (battle royale) leaves the next match to this session.
    m->playsNextMatch = true;
    m->onlineScene = BaseNetworkGameInstance::SceneOfRule(*rule, m->onlineScene);
    if (options.hostPort) m->networkPort = *options.hostPort;
    if (!m->StartLanHost()) {
        Emit(fmt::format("event=error reason=host_start_failed port={}", m->networkPort));
        End(1);
        return false;
    }
    EmitHosting();
    return true;
}

bool ClientSession::Connect() {
    if (StartGameClientAt(*manager.Get(), options.host, options.port)) return true;
    End(1);
    return false;
}

// The recording is served by a ReplayServer in this process and the ordinary client joins it over
// loopback, so the rest of the session follows it like any other server. Open must succeed before
// the speed, the recording or the port is used.
bool ClientSession::Replay() {
    auto* replay = Object().AddComponent<ReplayServer>();
    std::string error;
    if (!replay->Open(options.replayFile, error)) {
        Log::Error("[arena] {}", error);
        Emit("event=error reason=bad_recording message=" + Token(error));
        End(1);
        return false;
    }
    replay->SetSpeed(options.replaySpeed);
    Object().AddComponent<ReplayControls>()->replay.Reset(replay);
    const NetRecording& r = replay->Recording();
    Emit(fmt::format("event=replay scene={} rule={} packets={} seconds={:.1f} cut={}", Token(r.scene),
                     Token(r.rule), r.packets.size(), replay->LengthSeconds(), r.cut ? "yes" : "no"));
    if (StartGameClientAt(*manager.Get(), "127.0.0.1", replay->Port())) return true;
    End(1);
    return false;
}

void ClientSession::WatchMessages() {
    WatchMatchMessages(
        manager, [this](const OpMsgKillNotify& message) { OnKillNotice(message); },
        [](const std::vector<NetworkGameScore>&) {});
}

// Outside menu runs an error ends the run with the code that ClientErrorLines returns. In a menu
// run that code is dropped, and an error that comes before `inMatch` is set changes no state.
void ClientSession::OnClientError(int32_t code) {
    if (ended) return;
    const int exitCode = ClientErrorLines(code, connected, false);
    // From the menu a failed join or a lost server goes back to the menu.
    if (!options.MenuMode())
        End(exitCode);
    else if (inMatch)
        LeaveMatch();
}

void ClientSession::OnKillNotice(const OpMsgKillNotify& message) {
    EmitKillLines(message, playerName);
}

// Does nothing while there is no local character, leaving the flags as they were. `alive` starts
// false, so a character first seen with no health gives no died line; going from 20 to 0 gives
// one, and the frames after it none.
void ClientSession::FollowLocalCharacter() {
    CharacterEntity* me = LocalCharacter();
    if (me == nullptr) return;
    if (!joined) {
        joined = true;
        playerName = me->playerName.Get();
        Emit(fmt::format("event=joined netid={} name={} weapons={}", me->GetNetId(), Token(playerName),
                         Token(me->selectWeapons)));
    }
    const bool nowAlive = me->hp > 0;
    spawnLine.Follow(*me, playerName);
    if (!nowAlive && alive) {
        Emit(fmt::format("event=died name={}", Token(playerName)));
    }
    alive = nowAlive;
    const auto* extra = me->GetComponent<BRCharacterEntityExtra>();
    // A character without the battle royale component counts as not dropped. Falling back to false
    // prints nothing but arms the line for the next drop.
    if (const bool nowDropped = extra != nullptr && extra->isSpawned.Get(); nowDropped != dropped) {
        dropped = nowDropped;
        if (dropped) Emit(fmt::format("event=dropped name={}", Token(playerName)));
    }
}

// The first call decides the exit code; later ones are ignored.
void ClientSession::End(int code) {
    if (ended) return;
    ended = true;
    Application::Quit(code);
}

}  // namespace arena::client
