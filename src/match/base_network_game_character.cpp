/*
 * Holds the process's one local player character and turns the raw synced counters into the values
 * shown and sorted on. Each shown counter passes through ShowsZero, which asks the rule of the
 * registered manager; respawns and the frame step go to that manager too. With no manager,
 * counters show as stored.
 */
#include "src/match/base_network_game_character.h"

#include "engine/scene/ref_fields.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void BaseNetworkGameCharacter::Describe(Fields<BaseNetworkGameCharacter>& f) {
    f("playerName", &BaseNetworkGameCharacter::playerName)("score", &BaseNetworkGameCharacter::score);
    f("killCount", &BaseNetworkGameCharacter::killCount);
    f("assistCount", &BaseNetworkGameCharacter::assistCount);
    f("dieCount", &BaseNetworkGameCharacter::dieCount);
}

ARENA_REGISTER(BaseNetworkGameCharacter)

namespace {

Ref<BaseNetworkGameCharacter>& LocalSlot() {
    static Ref<BaseNetworkGameCharacter> slot;
    return slot;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { LocalSlot().Reset(); });

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

BaseNetworkGameCharacter* BaseNetworkGameCharacter::Local() {
    return LocalSlot().Get();
}

void BaseNetworkGameCharacter::RegisterNetworkGameManager(BaseNetworkGameManager* value) {
    manager.Reset(value);
}

int BaseNetworkGameCharacter::CompareTo(const BaseNetworkGameCharacter& other) const {
    return CompareKeys(GetNetId(), Score(), other.GetNetId(), other.Score());
}

int BaseNetworkGameCharacter::CompareKeys(NetId netIdA, int32_t scoreA, NetId netIdB, int32_t scoreB) {
    // The factor 10 makes a score difference outweigh the netId, which adds at most 1 either way.
    // NetId 7 with 30 points against netId 3 with 20 gives 1 - 10 = -9, so 7 is listed first; on
    // equal scores it gives 1 and 3 leads.
    return Compare(netIdA, netIdB) - 10 * Compare(scoreA, scoreB);
}

bool BaseNetworkGameCharacter::CanRespawn(const RespawnParams& extraParams) {
    BaseNetworkGameManager* m = Manager();
    return m == nullptr || m->CanCharacterRespawn(*this, extraParams);
}

bool BaseNetworkGameCharacter::Respawn(const RespawnParams& extraParams) {
    BaseNetworkGameManager* m = Manager();
    return m == nullptr || m->RespawnCharacter(*this, extraParams);
}

// Takes the rule's question as a member pointer so that the four counters share one test. The null
// check must stay ahead of the call through it.
bool BaseNetworkGameCharacter::ShowsZero(bool (BaseNetworkGameRule::*flag)() const) const {
    const BaseNetworkGameManager* m = Manager();
    const BaseNetworkGameRule* rule = m != nullptr ? m->gameRule : nullptr;
    return rule != nullptr && IsDead() && (rule->*flag)();
}

// CompareTo reads this value, so a dead character whose score is zeroed also sorts as 0; the
// synced field itself is not changed.
int32_t BaseNetworkGameCharacter::Score() const {
    return ShowsZero(&BaseNetworkGameRule::ShowZeroScoreWhenDead) ? 0 : score.Get();
}

int32_t BaseNetworkGameCharacter::KillCount() const {
    return ShowsZero(&BaseNetworkGameRule::ShowZeroKillCountWhenDead) ? 0 : killCount.Get();
}

int32_t BaseNetworkGameCharacter::AssistCount() const {
    return ShowsZero(&BaseNetworkGameRule::ShowZeroAssistCountWhenDead) ? 0 : assistCount.Get();
}

int32_t BaseNetworkGameCharacter::DieCount() const {
    return ShowsZero(&BaseNetworkGameRule::ShowZeroDieCountWhenDead) ? 0 : dieCount.Get();
}

bool BaseNetworkGameCharacter::WriteState(NetWriter& writer, bool initial) {
    return WriteSyncedState<NetBehaviour>(*this, writer, initial);
}

void BaseNetworkGameCharacter::ReadState(NetReader& reader, bool initial) {
    ReadSyncedState<NetBehaviour>(*this, reader, initial);
}

void BaseNetworkGameCharacter::OnFrame() {
    if (BaseNetworkGameManager* m = Manager()) m->OnUpdateCharacter(*this);
}

void BaseNetworkGameCharacter::OnStartLocalPlayer() {
    // A live local character keeps the slot, and this return also skips the manager lookup. Once
    // that character's object is destroyed, the next one can take over.
    if (LocalSlot()) return;
    LocalSlot().Reset(this);
    RegisterNetworkGameManager(BaseNetworkGameManager::Singleton());
}

}  // namespace arena
