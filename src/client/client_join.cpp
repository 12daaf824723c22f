/*
 * Connects a client program to a match and reports what happens there as event lines.
 * StartGameClientAt begins the connection, WatchMatchMessages hooks the kill and score messages,
 * and the remaining functions turn spawns, kills and connection errors into output.
 */
#include "src/client/client_join.h"

#include <fmt/format.h>

#include "engine/base/log.h"
#include "engine/net/transport.h"
#include "src/client/event_line.h"
#include "src/combat/character_entity.h"
#include "src/combat/game_network_manager.h"
#include "src/match/op_msgs.h"

namespace arena::client {

bool StartGameClientAt(GameNetworkManager& manager, const std::string& host, int port) {
    // The numeric loopback address needs no name look-up.
    manager.networkAddress = host == "localhost" ? "127.0.0.1" : host;
    // Zero or a negative port keeps the one the manager already has, and the error line below
    // reports whichever was used.
    if (port > 0) manager.networkPort = port;
    if (manager.StartGameClient()) return true;
    Emit(fmt::format("event=error reason=client_start_failed address={} port={}", Token(host),
                     manager.networkPort));
    return false;
}

void WatchMatchMessages(Ref<GameNetworkManager> manager, std::function<void(const OpMsgKillNotify&)> onKill,
                        std::function<void(const std::vector<NetworkGameScore>&)> onScores) {
    GameNetworkManager* m = manager.Get();
    if (m == nullptr) return;
    // Both handlers hold a Ref and look the manager up for each message, so they can outlive it.
    // The manager's own reader runs before the callback, and the callback runs even if the manager
    // is gone.
    m->RegisterClientMessage<OpMsgKillNotify>(
        static_cast<MessageId>(OpMsgKillNotify::kOpId),
        [manager, onKill](NetConnection&, const OpMsgKillNotify& message) {
            if (GameNetworkManager* gm = manager.Get()) gm->ReadMsgKillNotify(message);
            onKill(message);
        });
    m->RegisterClientMessage<OpMsgSendScores>(
        static_cast<MessageId>(OpMsgSendScores::kOpId),
        [manager, onScores](NetConnection&, const OpMsgSendScores& message) {
            if (GameNetworkManager* gm = manager.Get()) gm->ReadMsgSendScores(message);
            onScores(message.scores);
        });
}

CharacterEntity* LocalCharacter() {
    // Null when there is no local character or it isn't a CharacterEntity.
    return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

void EmitSpawned(CharacterEntity& me, const std::string& playerName) {
    const Vector3 p = me.TempTransform().Position();
    Emit(fmt::format("event=spawned name={} hp={} x={:.1f} z={:.1f}", Token(playerName), me.hp.Get(), p.x,
                     p.z));
}

// Meant to be called repeatedly: it prints once the character has hit points and its spawn count
// has passed the last one printed. Counts 1, 1, 2 give two lines, one for the first spawn and one
// for the respawn. A different character starts again from 0.
void SpawnLine::Follow(CharacterEntity& me, const std::string& playerName) {
    if (character.Get() != &me) {
        character.Reset(&me);
        printed = 0;
    }
    // The spawn position is a target call, the hit points come with the state: either may be first.
    if (me.hp.Get() <= 0 || me.LifeState().spawnsHere <= printed) return;
    printed = me.LifeState().spawnsHere;
    EmitSpawned(me, playerName);
}

void EmitKillLines(const OpMsgKillNotify& message, const std::string& playerName) {
    Emit(fmt::format("event=kill killer={} victim={} weapon={}", Token(message.killerName),
                     Token(message.victimName), Token(message.weaponId)));
    // The empty check keeps a client without a name from claiming kills whose killer name is empty
    // too.
    if (!playerName.empty() && message.killerName == playerName)
        Emit(fmt::format("event=killed victim={} weapon={}", Token(message.victimName),
                         Token(message.weaponId)));
}

// Returns 0 when an established connection ends because the server stopped or the link closed, and
// 1 for everything else. The same two reasons before connecting count as errors.
int ClientErrorLines(int32_t code, bool connected, bool disconnectedAfterError) {
    const auto reason = static_cast<DisconnectReason>(code);
    const std::string text = Token(DisconnectReasonText(reason));
    if (connected && (reason == DisconnectReason::ServerStopped || reason == DisconnectReason::Closed)) {
        Emit(fmt::format("event=disconnected reason={} code={}", text, code));
        return 0;
    }
    Emit(fmt::format("event=error reason={} code={}", text, code));
    if (reason == DisconnectReason::WrongPassword)
        Log::Warning("[client] the room refused the join: wrong password (see --password-file)");
    // An error that also ends an established connection gives two lines, the error first and then
    // the disconnect.
    if (connected && disconnectedAfterError)
        Emit(fmt::format("event=disconnected reason={} code={}", text, code));
    return 1;
}

}  // namespace arena::client
