#pragma once
// The join the client programs share: starting the game's client, watching the match messages
// the programs report on, and the lines for a kill notice and a client error.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "src/match/network_game_score.h"

namespace arena {

class CharacterEntity;
class GameNetworkManager;
class OpMsgKillNotify;

namespace client {

/// Points `manager` at host:port ("localhost" as 127.0.0.1; port 0 keeps the manager's port) and
/// starts its client. False after `event=error reason=client_start_failed`.
bool StartGameClientAt(GameNetworkManager& manager, const std::string& host, int port);

/// Wraps the kill notice and score table handlers: the manager handles each one as usual, then
/// `onKill` / `onScores` see it. They run inside the client's receive step and may only record
/// and print.
void WatchMatchMessages(Ref<GameNetworkManager> manager, std::function<void(const OpMsgKillNotify&)> onKill,
                        std::function<void(const std::vector<NetworkGameScore>&)> onScores);

/// This process's own fighting character; null until it is spawned.
CharacterEntity* LocalCharacter();

/// `event=spawned` for the local character `me`, registered as `playerName`.
void EmitSpawned(CharacterEntity& me, const std::string& playerName);

/// `event=spawned` once per spawn of the local character, when it is alive and the position the
/// server spawned it at has reached this device: its object arrives alive before that, at 0, 0.
class SpawnLine {
public:
    void Follow(CharacterEntity& me, const std::string& playerName);

private:
    Ref<CharacterEntity> character;
    int32_t printed = 0;  ///< spawns of `character` printed
};

/// `event=kill` for every notice, and `event=killed` when `playerName` (empty: not joined yet)
/// made the kill.
void EmitKillLines(const OpMsgKillNotify& message, const std::string& playerName);

/// The lines for a client error `code` and the run's exit code: a server that stopped or closed
/// a made connection is a plain `event=disconnected` and 0; anything else is `event=error` and 1,
/// followed by `event=disconnected` when `connected` and `disconnectedAfterError`.
int ClientErrorLines(int32_t code, bool connected, bool disconnectedAfterError);

}  // namespace client
}  // namespace arena
