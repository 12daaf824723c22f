/*
 * Lets tests play a match with a simple manager and rule. A joining client sends its name in a
 * message, and the server reads that name while cloning the player template into a character; bots
 * are clones of the same template. Incoming scores and kill notices are passed on as events, and
 * the last scores are also kept.
 */
#include "tests/src/match/match_doubles.h"

#include "engine/base/log.h"
#include "engine/base/strings.h"
#include "engine/scene/world.h"
#include "src/data/player_save.h"

namespace arena {

ARENA_REGISTER(TestScoredCharacter)
ARENA_REGISTER(TestGameManager)
ARENA_REGISTER(TestMatchRule)

namespace {

/// A clone of the template's BaseNetworkGameCharacter; null (logged) when there is none.
BaseNetworkGameCharacter* CloneCharacter(const TemplateRef<SceneObject>& templ) {
    if (!templ) {
        Log::Error("[TestGameManager] no player template is set");
        return nullptr;
    }
    SceneObject* object = World::Get().Clone(*templ.Get());
    auto* character = object->GetComponent<BaseNetworkGameCharacter>();
    if (character == nullptr) {
        Log::Error("[TestGameManager] player template '{}' has no BaseNetworkGameCharacter", templ.Name());
        // The clone is already in the world, so it has to be destroyed or it would stay there
        // without an owner.
        World::Get().Destroy(object);
    }
    return character;
}

}  // namespace

BaseNetworkGameCharacter* TestGameManager::NewCharacter(NetReader& extraMessageReader) {
    NameJoinMessage join;
    // Parsed before cloning, so a malformed message leaves nothing to undo.
    if (!join.Deserialize(extraMessageReader)) return nullptr;
    BaseNetworkGameCharacter* character = CloneCharacter(playerTemplate);
    if (character != nullptr)
        character->playerName = text::ClipUtf8(std::move(join.playerName), kMaxPlayerNameBytes);
    return character;
}

void TestGameManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
    lastScores = scores;
    scoresReceived.Raise(lastScores);
}

void TestGameManager::KillNotify(const std::string& killerName, const std::string& victimName,
                                 const std::string& weaponId) {
    killNotified.Raise(killerName, victimName, weaponId);
}

void TestGameManager::OnClientConnect(NetConnection&) {
    // When a scene was loaded, joining is left to OnClientSceneChanged.
    if (!ClientLoadedScene()) Join();
}

void TestGameManager::OnClientSceneChanged(NetConnection&) {
    Join();
    if (gameRule != nullptr) gameRule->InitialClientObjects(*this);
}

void TestGameManager::Join() {
    if (!ClientReady()) return;
    // Both callbacks can lead here; this check prevents a second local player.
    if (!LocalPlayers().empty()) return;
    NameJoinMessage join;
    join.playerName = joinName.empty() ? PlayerSave::GetPlayerName() : joinName;
    ClientAddPlayer(0, &join);
}

BaseNetworkGameCharacter* TestMatchRule::NewBot() {
    BaseNetworkGameManager* manager = networkManager.Get();
    if (manager == nullptr) return nullptr;
    BaseNetworkGameCharacter* bot = CloneCharacter(manager->playerTemplate);
    // The counter rises only for a successful clone, so the numbers start at 1 and have no gaps.
    if (bot != nullptr) bot->playerName = botNamePrefix + " " + std::to_string(++botsMade);
    return bot;
}

void TestMatchRule::StartMatch(BaseNetworkGameManager& manager) {
    BaseNetworkGameRule::StartMatch(manager);
    botsMade = 0;
}

}  // namespace arena
