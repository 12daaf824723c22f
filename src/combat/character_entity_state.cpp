// CharacterEntity: its replicated state block, after the base character's. Both directions run
// the one field list, SyncedFields(); the layout is in character_entity.h.

#include "src/combat/character_entity.h"

namespace arena {

bool CharacterEntity::WriteState(NetWriter& writer, bool initial) {
    // Nothing of this class precedes its mask, so "the mask just before the first changed entry"
    // and "the mask once at the end when none changed" are both this one mask up front.
    return WriteSyncedState<BaseNetworkGameCharacter>(*this, writer, initial);
}

void CharacterEntity::ReadState(NetReader& reader, bool initial) {
    ReadSyncedState<BaseNetworkGameCharacter>(*this, reader, initial);
}

// The hooked fields' server-side writes: the server keeps its own model and slots in step, once.
void CharacterEntity::SetSelectCharacter(const std::string& value) {
    if (selectCharacter.Get() == value) return;
    selectCharacter = value;
    OnCharacterChanged(value);
}

void CharacterEntity::SetSelectHead(const std::string& value) {
    if (selectHead.Get() == value) return;
    selectHead = value;
    OnHeadChanged(value);
}

void CharacterEntity::SetSelectWeapons(const std::string& value) {
    if (selectWeapons.Get() == value) return;
    selectWeapons = value;
    OnWeaponsChanged(value);
}

void CharacterEntity::SetSelectWeaponIndex(int32_t value) {
    if (selectWeaponIndex.Get() == value) return;
    selectWeaponIndex = value;
    OnWeaponChanged(value);
}

}  // namespace arena
