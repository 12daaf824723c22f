// CharacterEntity: the body model with its head and weapon clones, kept in step with the synced
// choices by the change hooks, the overhead display, and hiding carried over to rebuilt models.

#include <string>

#include "engine/base/format.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/character_model.h"

namespace arena {

namespace {

void ShowWeapon(CharacterModel& model, const WeaponData& weapon) {
    model.SetWeaponModel(weapon.rightHandObject, weapon.leftHandObject, weapon.shieldObject);
}

}  // namespace

// The hooks store through Set on the server (a direct call marks the field for the next pass) and
// through Store on clients (a mirror never marks anything).

void CharacterEntity::OnCharacterChanged(const std::string& value) {
    IsServer() ? selectCharacter.Set(value) : selectCharacter.Store(value);
    if (CharacterModel* old = characterModel.Get()) World::Get().Destroy(&old->Object());
    characterModel.Reset();
    characterData = GameInstance::GetCharacter(value);
    if (characterData == nullptr || !characterData->modelObject) return;
    SceneObject* clone = World::Get().Clone(*characterData->modelObject.Get(), characterModelTransform.Get());
    Transform& t = clone->GetTransform();
    t.SetLocalPosition({});
    t.SetLocalRotation(Quaternion::Identity());
    t.SetLocalScale({1, 1, 1});
    CharacterModel* model = clone->GetComponent<CharacterModel>();
    characterModel.Reset(model);
    if (model != nullptr) {
        if (headData != nullptr) model->SetHeadModel(headData->modelObject);
        if (const WeaponData* weapon = GetWeaponData()) ShowWeapon(*model, *weapon);
    }
    clone->SetActive(true);
    UpdateCharacterModelHiddingState();
}

void CharacterEntity::OnHeadChanged(const std::string& value) {
    IsServer() ? selectHead.Set(value) : selectHead.Store(value);
    headData = GameInstance::GetHead(value);
    if (CharacterModel* model = characterModel.Get(); model != nullptr && headData != nullptr)
        model->SetHeadModel(headData->modelObject);
    UpdateCharacterModelHiddingState();
}

void CharacterEntity::OnWeaponChanged(int32_t value) {
    IsServer() ? selectWeaponIndex.Set(value) : selectWeaponIndex.Store(value);
    // A client whose slots have not arrived yet reads every index as outside the list.
    if (value < 0 || static_cast<size_t>(value) >= equippedWeapons.Count()) return;
    if (CharacterModel* model = characterModel.Get())
        if (const WeaponData* weapon = GetWeaponData()) ShowWeapon(*model, *weapon);
    UpdateCharacterModelHiddingState();
}

void CharacterEntity::UpdateCharacterModelHiddingState() {
    CharacterModel* model = characterModel.Get();
    if (model == nullptr) return;
    for (MeshRenderer* r : model->Object().GetComponentsInChildren<MeshRenderer>(true))
        r->SetEnabled(!isHidding);
}

void CharacterEntity::UpdateOverhead() {
    if (SceneObject* effect = invincibleEffect.Get()) effect->SetActive(isInvincible);
    if (Text* t = nameText.Get()) t->SetText(playerName.Get());
    if (Transform* bar = hpBarContainer.Get()) bar->Object().SetActive(hp.Get() > 0);
    const bool showsHp = hpFillImage || hpText;
    const int32_t total = showsHp ? TotalHp() : 0;
    if (Image* fill = hpFillImage.Get())
        fill->SetFillAmount(total > 0 ? static_cast<float>(hp.Get()) / static_cast<float>(total) : 0.0f);
    if (Text* t = hpText.Get();
        t && (shownHpText.Get() != t || shownHp != hp.Get() || shownTotalHp != total)) {
        t->SetText(std::to_string(hp.Get()) + "/" + std::to_string(total));
        shownHpText.Reset(t);
        shownHp = hp.Get();
        shownTotalHp = total;
    }
    if (Text* t = levelText.Get(); t && (shownLevelText.Get() != t || shownLevel != level.Get())) {
        t->SetText(text::FormatN0(level.Get()));
        shownLevelText.Reset(t);
        shownLevel = level.Get();
    }
}

}  // namespace arena
