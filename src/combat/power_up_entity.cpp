/*
 * The first contact with a living character uses the power-up up on the process that sees it,
 * whether or not the stats were needed. That contact sets isDead and plays the effect, then splits
 * by role: an active server raises the stats, and the taker's own process credits the currencies.
 * DestroyRoutine hides the object at once and, on the server, removes and replaces it after the
 * delay.
 */
#include "src/combat/power_up_entity.h"

#include <cmath>

#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_contact.h"
#include "src/combat/character_entity.h"
#include "src/combat/effect_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/monetization_manager.h"

namespace arena {

ARENA_REGISTER(PowerUpEntity)

namespace {

// Rounds up, so a fractional rate does not swallow a small gain: 5 at a rate of 1.5 is 7.5 and
// gives 8.
int32_t Scaled(float rate, int32_t amount) {
    return static_cast<int32_t>(std::ceil(rate * static_cast<float>(amount)));
}

}  // namespace

void PowerUpEntity::Describe(Fields<PowerUpEntity>& f) {
    f("hp", &PowerUpEntity::hp)("armor", &PowerUpEntity::armor)("exp", &PowerUpEntity::exp);
    f("currencies", &PowerUpEntity::currencies)("powerUpEffect", &PowerUpEntity::powerUpEffect);
}

void PowerUpEntity::OnCreate() {
    if (auto* collider = GetComponent<Collider>()) collider->SetIsTrigger(true);
}

void PowerUpEntity::OnTriggerEnter(Collider& other) {
    if (isDead) return;
    CharacterEntity* character = LivingCharacterOfCollider(other);
    if (character == nullptr) return;
    // Set before anything is granted, because the object and its collider remain through the delay
    // and further contacts can arrive.
    isDead = true;
    if (powerUpEffect) {
        Transform* at = character->effectTransform.Get();
        EffectEntity::PlayEffect(powerUpEffect, at != nullptr ? *at : character->GetTransform());
    }
    const NetManager* net = Manager();
    if (IsServer() && net != nullptr && net->IsServerActive()) {
        // The setters clamp to the totals and turn experience into levels.
        character->SetHp(character->Hp() + Scaled(character->TotalHpRecoveryRate(), hp));
        character->SetArmor(character->Armor() + Scaled(character->TotalArmorRecoveryRate(), armor));
        character->SetExp(character->Exp() + Scaled(character->TotalExpRate(), exp));
    }
    // Balances live on each player's device: only the taker's own device credits them.
    if (character->IsLocalPlayer() && dynamic_cast<BotEntity*>(character) == nullptr) {
        // Without a save the currencies are skipped, and the power-up is still used up.
        if (BaseMonetizationSave* save = MonetizationManager::Save())
            for (const InGameCurrency& currency : currencies) save->AddCurrency(currency.id, currency.amount);
    }
    StartRoutine(DestroyRoutine());
}

TimedRoutine PowerUpEntity::DestroyRoutine() {
    // Only the renderers are switched off; the object has to stay for the routine to finish.
    for (MeshRenderer* renderer : Object().GetComponentsInChildren<MeshRenderer>(true))
        renderer->SetEnabled(false);
    co_await WaitSeconds(DestroyDelay);
    // Looked up again after the wait, since the server may have stopped in the meantime.
    NetManager* net = Manager();
    if (!IsServer() || net == nullptr || !net->IsServerActive()) co_return;
    net->Destroy(&Object());
    // Without a gameplay manager the power-up is removed and not replaced.
    if (GameplayManager* gameplay = GameplayManager::Singleton()) gameplay->SpawnPowerUp(templateName);
}

}  // namespace arena
