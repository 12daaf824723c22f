/*
 * Swaps the clones hanging on a body model: a swap destroys the previous clones first, then
 * AddModel builds the new ones from templates under their containers. Clones are held through Ref
 * handles and tested before use, so one that is already gone is skipped. The launch points derive
 * from the hand clones, so each weapon swap works them out again.
 */
#include "src/combat/character_model.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/weapon_damage_launch_transform.h"

namespace arena {

void CharacterModel::Describe(Fields<CharacterModel>& f) {
    f("rightHandContainer", &CharacterModel::rightHandContainer)("leftHandContainer",
                                                                 &CharacterModel::leftHandContainer);
    f("shieldContainer", &CharacterModel::shieldContainer)("headContainer", &CharacterModel::headContainer);
}

ARENA_REGISTER(CharacterModel)

Animator* CharacterModel::TempAnimator() {
    // A failed lookup leaves the handle empty, so a model without an Animator is searched again on
    // every call.
    if (!tempAnimator) tempAnimator = Ref<Animator>(Object().GetComponent<Animator>());
    return tempAnimator.Get();
}

void CharacterModel::SetHeadModel(const TemplateRef<SceneObject>& model) {
    // The old head goes even when the new template is unset. The null list keeps the head out of
    // weaponModels, so a weapon swap leaves it alone.
    if (SceneObject* old = headModel.Get()) World::Get().Destroy(old);
    headModel = Ref<SceneObject>(AddModel(model, headContainer.Get(), nullptr));
}

void CharacterModel::SetWeaponModel(const TemplateRef<SceneObject>& rightHandModel,
                                    const TemplateRef<SceneObject>& leftHandModel,
                                    const TemplateRef<SceneObject>& shieldModel) {
    for (const Ref<SceneObject>& clone : weaponModels)
        if (SceneObject* o = clone.Get()) World::Get().Destroy(o);
    // Emptied before AddModel appends: a right hand and shield without a left hand leave exactly
    // two entries.
    weaponModels.clear();
    SceneObject* right = AddModel(rightHandModel, rightHandContainer.Get(), &weaponModels);
    SceneObject* left = AddModel(leftHandModel, leftHandContainer.Get(), &weaponModels);
    AddModel(shieldModel, shieldContainer.Get(), &weaponModels);
    // Cleared first because the assignments below are conditional; otherwise a hand without the
    // component would keep the previous weapon's point.
    rightDamageLaunchTransform.Reset();
    leftDamageLaunchTransform.Reset();
    if (right && right->GetComponent<WeaponDamageLaunchTransform>())
        rightDamageLaunchTransform = Ref<Transform>(&right->GetTransform());
    if (left && left->GetComponent<WeaponDamageLaunchTransform>())
        leftDamageLaunchTransform = Ref<Transform>(&left->GetTransform());
}

Transform* CharacterModel::TryGetDamageLaunchTransform(bool isLeftHand) const {
    return isLeftHand ? leftDamageLaunchTransform.Get() : rightDamageLaunchTransform.Get();
}

// The pointers are borrowed: the next SetWeaponModel destroys their objects.
std::vector<SceneObject*> CharacterModel::WeaponModels() const {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& clone : weaponModels)
        if (SceneObject* o = clone.Get()) out.push_back(o);
    return out;
}

SceneObject* CharacterModel::AddModel(const TemplateRef<SceneObject>& model, Transform* container,
                                      std::vector<Ref<SceneObject>>* list) {
    const SceneObject* source = model.Get();
    if (!source) return nullptr;
    // No container authored: the model's own root holds the clone.
    SceneObject* clone = World::Get().Clone(*source, container ? container : &GetTransform());
    // Overwrites the template root's own offset, so the container alone places the clone.
    Transform& t = clone->GetTransform();
    t.SetLocalPosition(Vector3{});
    t.SetLocalRotation(Quaternion::Identity());
    t.SetLocalScale(Vector3::One());
    clone->SetActive(true);
    if (list) list->push_back(Ref<SceneObject>(clone));
    return clone;
}

}  // namespace arena
