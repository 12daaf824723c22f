#include "src/combat/game_network_manager.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/strings.h"
#include "engine/scene/world.h"
#include "engine/ui/utf8.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/death_match_network_game_rule.h"
#include "src/combat/gameplay_hud.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/io_network_game_rule.h"
#include "src/data/player_save.h"

namespace arena {

ARENA_REGISTER(GameNetworkManager)

namespace {

template <typename Record>
std::string IdOf(const Record* record) {
    return record != nullptr ? record->GetId() : std::string();
}

/// Join text as the character keeps it: well-formed UTF-8 (every client shows it, the server
/// prints it), at most `limit` bytes.
std::string JoinText(const std::string& text, size_t limit) {
    return text::ClipUtf8(utf8::Repaired(text), limit);
}

}  // namespace

GameNetworkManager* GameNetworkManager::Singleton() {
    return dynamic_cast<GameNetworkManager*>(NetManager::Singleton());
}

JoinMessage GameNetworkManager::MakeJoinMessage() {
    JoinMessage join;
    join.playerName = PlayerSave::GetPlayerName();
    join.selectHead = IdOf(GameInstance::GetAvailableHead(PlayerSave::GetHead()));
    join.selectCharacter = IdOf(GameInstance::GetAvailableCharacter(PlayerSave::GetCharacter()));
    join.playerLevel = PlayerSave::GetLevel();
    join.playerExp = PlayerSave::GetExp();
    // The index lookup falls back to the first weapon, so only a catalog without weapons leaves
    // an item empty; the loadout parser skips empty items.
    for (const auto& [position, index] : PlayerSave::GetWeapons()) {
        if (!join.selectWeapons.empty()) join.selectWeapons += '|';
        join.selectWeapons += IdOf(GameInstance::GetAvailableWeapon(index));
    }
    return join;
}

CharacterEntity* GameNetworkManager::CharacterTemplate() const {
    if (auto* io = dynamic_cast<IONetworkGameRule*>(gameRule); io != nullptr && io->overrideCharacterTemplate)
        return io->overrideCharacterTemplate.Get();
    return CharacterEntity::PlayerTemplate();
}

BaseNetworkGameCharacter* GameNetworkManager::NewCharacter(NetReader& extraMessageReader) {
    JoinMessage join;
    if (!join.Deserialize(extraMessageReader)) return nullptr;
    CharacterEntity* templ = CharacterTemplate();
    if (templ == nullptr) {
        Log::Error("[GameNetworkManager] no character template to make players from");
        return nullptr;
    }
    auto* character = World::Get().Clone(templ->Object())->GetComponent<CharacterEntity>();
    // Not spawned yet: the fields are written directly and travel in the first state block.
    character->hp = character->TotalHp();
    character->playerName = JoinText(join.playerName, kMaxPlayerNameBytes);
    character->selectHead = JoinText(join.selectHead, kMaxJoinFieldBytes);
    character->selectCharacter = JoinText(join.selectCharacter, kMaxJoinFieldBytes);
    character->selectWeapons = JoinText(join.selectWeapons, kMaxJoinFieldBytes);
    // A profile is repaired to level 1 and experience 0 at least, and no level passes the
    // tuning's last; the wire may say anything. Experience stays below what the level needs,
    // as a played profile's does, so later gains cannot run past the integer's range.
    character->level = std::clamp(join.playerLevel, 1, GameplayManager::MaxLevel());
    const GameplayManager* tuning = GameplayManager::Singleton();
    const int32_t expCap = tuning != nullptr ? std::max(tuning->GetExp(character->level) - 1, 0) : 0;
    character->exp = std::clamp(join.playerExp, 0, expCap);
    character->extra = JoinText(join.extra, kMaxJoinFieldBytes);
    if (auto* io = dynamic_cast<IONetworkGameRule*>(gameRule)) io->NewPlayer(*character);
    return character;
}

void GameNetworkManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
    if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local())) {
        const NetId id = local->GetNetId();
        for (size_t i = 0; i < scores.size(); ++i) {
            if (scores[i].netId != id) continue;
            local->rank = static_cast<int32_t>(i) + 1;
            break;
        }
    }
    if (GameplayHud* hud = GameplayHud::Find()) hud->UpdateRankings(scores);
}

void GameNetworkManager::KillNotify(const std::string& killerName, const std::string& victimName,
                                    const std::string& weaponId) {
    // Without a HUD on this process (a headless player) the notice is dropped.
    if (GameplayHud* hud = GameplayHud::Find()) hud->KillNotify(killerName, victimName, weaponId);
}

void GameNetworkManager::OnClientConnect(NetConnection&) {
    if (ClientLoadedScene()) return;
    if (!ClientReady()) return;
    const JoinMessage join = MakeJoinMessage();
    ClientAddPlayer(0, &join);
}

void GameNetworkManager::OnClientSceneChanged(NetConnection&) {
    if (!ClientReady()) return;
    // A player object that survived the scene change is still this client's player.
    if (!LocalPlayers().empty()) return;
    const JoinMessage join = MakeJoinMessage();
    ClientAddPlayer(0, &join);
}

void GameNetworkManager::OnStartClient() {
    BaseNetworkGameManager::OnStartClient();
    RegisterClientMessage<OpMsgCharacterAttack>(
        static_cast<MessageId>(OpMsgCharacterAttack::kOpId),
        [this](NetConnection&, const OpMsgCharacterAttack& m) { ReadMsgCharacterAttack(m); });
}

void GameNetworkManager::OnClientMatchEnded() {
    // The final table came ahead of this status, so the local place is the final one.
    auto* deathmatch = dynamic_cast<DeathMatchNetworkGameRule*>(gameRule);
    auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    if (deathmatch != nullptr && local != nullptr && local->rank > 0) deathmatch->SetRewards(local->rank);
}

void GameNetworkManager::ReadMsgCharacterAttack(const OpMsgCharacterAttack& message) {
    // A host's server side launched the real entity already.
    if (IsServerActive()) return;
    InstantiateDamageEntity(message);
}

void GameNetworkManager::InstantiateDamageEntity(const OpMsgCharacterAttack& message) {
    DamageEntity::InstantiateNewEntity(message);
}

void GameNetworkManager::StartNextMatch() {
    BaseNetworkGameManager::StartNextMatch();
    if (!IsServerActive()) return;
    // Everyone starts the match alive, at a spawn point, with full weapons.
    for (const Ref<BaseNetworkGameCharacter>& r : Characters())
        if (auto* character = dynamic_cast<CharacterEntity*>(r.Get())) character->ServerSpawn(false);
}

}  // namespace arena
