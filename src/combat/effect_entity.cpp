/*
 * Clones effect templates at a transform's pose and activates the clones. PlayTemplate hands a
 * template with an EffectEntity to PlayEffect; for such clones OnStart then plays the whole tree
 * and schedules its end.
 */
#include "src/combat/effect_entity.h"

#include "engine/anim/particle_system.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/audio/audio_source_setter.h"

namespace arena {

void EffectEntity::Describe(Fields<EffectEntity>& f) {
    f("lifeTime", &EffectEntity::lifeTime)("spawnRelateToTransform", &EffectEntity::spawnRelateToTransform);
}

ARENA_REGISTER(EffectEntity)

EffectEntity* EffectEntity::PlayEffect(const TemplateRef<EffectEntity>& effect, Transform& at) {
    const EffectEntity* source = effect.Get();
    if (!source) return nullptr;
    // Without a parent the clone keeps the pose `at` has now, even when `at` moves on.
    Transform* parent = source->spawnRelateToTransform ? &at : nullptr;
    EffectEntity* clone = World::Get().Clone(*source, at.Position(), at.Rotation(), parent);
    clone->Object().SetActive(true);
    return clone;
}

void EffectEntity::PlayTemplate(const SceneObject* effectTemplate, Transform& at) {
    if (effectTemplate == nullptr) return;
    if (const auto* effect = effectTemplate->GetComponent<EffectEntity>()) {
        PlayEffect(TemplateRef<EffectEntity>(const_cast<EffectEntity*>(effect), effectTemplate->Name()), at);
        return;
    }
    // No EffectEntity here, so OnStart below neither plays this clone nor limits its life.
    World::Get().Clone(*effectTemplate, at.Position(), at.Rotation())->SetActive(true);
}

void EffectEntity::OnStart() {
    for (ParticleSystem* particles : Object().GetComponentsInChildren<ParticleSystem>()) particles->Play();
    for (AudioSource* audio : Object().GetComponentsInChildren<AudioSource>()) {
        // A source on a sound channel plays through its setter, which puts the channel's level in first.
        auto* setter = audio->Object().GetComponent<AudioSourceSetter>();
        // An object can hold several sources; just the one its setter has cached goes through the
        // setter.
        if (setter != nullptr && setter->CachedAudioSource() == audio)
            setter->Play();
        else
            audio->Play();
    }
    // The time counts from the start, not from cloning; sound longer than lifeTime is cut off.
    World::Get().Destroy(&Object(), lifeTime);
}

}  // namespace arena
