#pragma once
// CharacterModel: the component on a body model's root. It holds the attachment points of the
// head, the two hands and the shield, swaps the head and weapon clones it owns, and remembers for
// each hand the point damage entities leave from (a WeaponDamageLaunchTransform on the hand
// model's root). The character's hooks and the menu preview drive it.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class CharacterModel : public SceneComponent {
    ARENA_OBJECT(CharacterModel, SceneComponent)
public:
    Ref<Transform> rightHandContainer;
    Ref<Transform> leftHandContainer;
    Ref<Transform> shieldContainer;
    Ref<Transform> headContainer;

    static void Describe(Fields<CharacterModel>& f);

    /// The animator on the model's object, looked up once (again when the cached one is gone).
    Animator* TempAnimator();

    /// Replaces the head clone; none when `model` is unset.
    void SetHeadModel(const TemplateRef<SceneObject>& model);
    /// Replaces every weapon and shield clone; each unset template adds nothing. Each hand's launch
    /// point is its clone's root when that carries a WeaponDamageLaunchTransform, else none.
    void SetWeaponModel(const TemplateRef<SceneObject>& rightHandModel,
                        const TemplateRef<SceneObject>& leftHandModel,
                        const TemplateRef<SceneObject>& shieldModel);
    /// The hand's launch point, or null when it has none.
    Transform* TryGetDamageLaunchTransform(bool isLeftHand) const;

    SceneObject* HeadModel() const { return headModel.Get(); }
    /// The current weapon and shield clones.
    std::vector<SceneObject*> WeaponModels() const;

private:
    /// Clones `model` under `container` at zero local position and rotation and unit scale,
    /// activates it and appends it to `list` when given; null when `model` is unset.
    SceneObject* AddModel(const TemplateRef<SceneObject>& model, Transform* container,
                          std::vector<Ref<SceneObject>>* list);

    Ref<Animator> tempAnimator;
    Ref<SceneObject> headModel;
    std::vector<Ref<SceneObject>> weaponModels;
    Ref<Transform> rightDamageLaunchTransform;
    Ref<Transform> leftDamageLaunchTransform;
};

}  // namespace arena
