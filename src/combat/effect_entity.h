#pragma once
// EffectEntity: a fire-and-forget effect. When it starts it plays every particle system and audio
// source in its tree (a source with an AudioSourceSetter through the setter, at its channel's
// level), then destroys itself after lifeTime seconds. PlayEffect is the one way
// characters, damage entities, pickups and traps show their effects.

#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"

namespace arena {

class Transform;

class EffectEntity : public SceneComponent {
    ARENA_OBJECT(EffectEntity, SceneComponent)
public:
    float lifeTime = 1;                   ///< seconds of game time before it destroys itself
    bool spawnRelateToTransform = false;  ///< follows the transform it was played at

    static void Describe(Fields<EffectEntity>& f);

    /// Clones `effect` at the pose of `at` (as its child when the template asks for it) and
    /// activates the clone; nothing for a missing template. Returns the clone.
    static EffectEntity* PlayEffect(const TemplateRef<EffectEntity>& effect, Transform& at);
    /// Any effect template: through the effect entity on its root when it has one, else as a
    /// plain active clone at `at`. Nothing for a null template.
    static void PlayTemplate(const SceneObject* effectTemplate, Transform& at);

protected:
    void OnStart() override;
};

}  // namespace arena
