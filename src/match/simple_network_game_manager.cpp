/*
 * Carries a join from client to server and hands match news to listeners. On the client, the
 * connect and scene callbacks lead to Join, which sends the player's name. On the server,
 * NewCharacter reads that message, clones the player template and names the clone.
 */
#include "src/match/simple_network_game_manager.h"

#include "engine/base/log.h"
#include "engine/scene/world.h"
#include "src/data/player_save.h"

namespace arena {

ARENA_REGISTER(SimpleNetworkGameManager)

namespace {

/// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
std::string Clip(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    // Steps back while the first dropped byte is a continuation byte. With limit 64 and a
    // three-byte character at bytes 63 to 65, end moves from 64 to 63 and the whole character is
    // dropped.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

BaseNetworkGameCharacter* SimpleNetworkGameManager::NewCharacter(NetReader& extraMessageReader) {
    SimpleJoinMessage join;
    // An unreadable request is refused before anything is cloned.
    if (!join.Deserialize(extraMessageReader)) return nullptr;
    SceneObject* templ = playerTemplate.Get();
    if (templ == nullptr) {
        Log::Error("[SimpleNetworkGameManager] no player template is set");
        return nullptr;
    }
    SceneObject* object = World::Get().Clone(*templ);
    auto* character = object->GetComponent<BaseNetworkGameCharacter>();
    if (character == nullptr) {
        Log::Error("[SimpleNetworkGameManager] player template '{}' has no BaseNetworkGameCharacter",
                   playerTemplate.Name());
        World::Get().Destroy(object);
        return nullptr;
    }
    character->playerName = Clip(std::move(join.playerName), kMaxPlayerNameBytes);
    return character;
}

void SimpleNetworkGameManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
    // Stored before the event is raised, so a handler calling LastScores() sees the new table.
    lastScores = scores;
    scoresReceived.Raise(lastScores);
}

void SimpleNetworkGameManager::KillNotify(const std::string& killerName, const std::string& victimName,
                                          const std::string& weaponId) {
    killNotified.Raise(killerName, victimName, weaponId);
}

void SimpleNetworkGameManager::OnClientConnect(NetConnection&) {
    // When the client has loaded a scene, the join is left to OnClientSceneChanged.
    if (!ClientLoadedScene()) Join();
}

void SimpleNetworkGameManager::OnClientSceneChanged(NetConnection&) {
    Join();
    if (gameRule != nullptr) gameRule->InitialClientObjects(*this);
}

void SimpleNetworkGameManager::Join() {
    if (!ClientReady()) return;
    // Both callbacks can lead here, so this check keeps a second call from asking for another
    // player.
    if (!LocalPlayers().empty()) return;
    SimpleJoinMessage join;
    join.playerName = joinName.empty() ? PlayerSave::GetPlayerName() : joinName;
    ClientAddPlayer(0, &join);
}

}  // namespace arena
