/*
 * Contact leads down one of two paths: the server hands the item over at once through Pickup, or
 * the local player's process lists it in the character's PickableEntities, and a later choice
 * arrives through PickupChosen. Both paths end in Pickup, the one place that grants the item, sets
 * isDead and destroys the object. Leaving the trigger, or the end of the pickup itself, takes the
 * entry off the list again.
 */
#include "src/combat/pickup_entity.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/base/log.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_contact.h"
#include "src/combat/character_entity.h"
#include "src/combat/effect_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/weapon_data.h"

namespace arena {

ARENA_REGISTER(PickupEntity)

namespace {

// False without a gameplay manager, so weapons then wait for players to choose them.
bool AutoPickup() {
    const GameplayManager* gameplay = GameplayManager::Singleton();
    return gameplay != nullptr && gameplay->autoPickup;
}

}  // namespace

void PickupEntity::Describe(Fields<PickupEntity>& f) {
    f("pickupType", &PickupEntity::type)("weaponData", &PickupEntity::weaponData);
    f("ammoAmount", &PickupEntity::ammoAmount)("pickupUpEffect", &PickupEntity::pickupUpEffect);
    f("chooseReach", &PickupEntity::chooseReach);
}

AssetPath PickupEntity::IconTexture() const {
    return weaponData != nullptr ? weaponData->iconTexture : AssetPath{};
}

AssetPath PickupEntity::PreviewTexture() const {
    return weaponData != nullptr ? weaponData->previewTexture : AssetPath{};
}

std::string PickupEntity::Title() const {
    return weaponData != nullptr ? weaponData->GetTitle() : std::string();
}

std::string PickupEntity::Description() const {
    return weaponData != nullptr ? weaponData->GetDescription() : std::string();
}

void PickupEntity::OnCreate() {
    // Pickup relies on the trigger callbacks below, so the collider is made a trigger whatever the
    // template had set.
    if (auto* collider = GetComponent<Collider>()) collider->SetIsTrigger(true);
}

// Runs on servers and clients alike. The server part comes first because a successful Pickup sets
// isDead, which keeps a process that is both server and the player's client from offering an item
// it has just handed over.
void PickupEntity::OnTriggerEnter(Collider& other) {
    if (isDead) return;
    CharacterEntity* character = LivingCharacterOfCollider(other);
    if (character == nullptr) return;
    const bool autoPickup = AutoPickup();
    const NetManager* net = Manager();
    if (IsServer() && net != nullptr && net->IsServerActive()) {
        // Ammunition is tried for any living character. A weapon is taken on contact under
        // autoPickup or by a bot; with autoPickup off, a player touching a weapon leaves this
        // false and goes on to the offer.
        const bool takeNow =
            type == PickupType::Ammo ||
            (type == PickupType::Weapon && (autoPickup || dynamic_cast<BotEntity*>(character) != nullptr));
        if (takeNow) Pickup(*character);
    }
    // Offered on the HUD; a weapon the character refused stays offered.
    if (isDead || autoPickup || type == PickupType::Ammo || !character->IsLocalPlayer()) return;
    auto& pickable = character->PickableEntities;
    // A character can enter more than once, for example with a second collider, so an entry
    // already present is not added again.
    const bool known = std::any_of(pickable.begin(), pickable.end(),
                                   [this](const Ref<PickupEntity>& p) { return p.Get() == this; });
    if (!known) pickable.emplace_back(this);
}

// With autoPickup on, nothing was offered, so there is nothing to withdraw. A pickup already taken
// leaves its entry to OnDestroy.
void PickupEntity::OnTriggerExit(Collider& other) {
    if (isDead || AutoPickup()) return;
    CharacterEntity* character = LivingCharacterOfCollider(other);
    if (character == nullptr || !character->IsLocalPlayer()) return;
    std::erase_if(character->PickableEntities,
                  [this](const Ref<PickupEntity>& p) { return p.Get() == this; });
}

// Withdraws the offer when the pickup goes away while the character is still standing in the
// trigger.
void PickupEntity::OnDestroy() {
    RemoveFromLocalPlayers();
}

void PickupEntity::RemoveFromLocalPlayers() {
    for (CharacterEntity* character : World::Get().FindAllOfType<CharacterEntity>(true)) {
        if (!character->IsLocalPlayer()) continue;
        // Entries of pickups already gone are dropped on the way.
        std::erase_if(character->PickableEntities,
                      [this](const Ref<PickupEntity>& p) { return !p || p.Get() == this; });
    }
}

// The grant comes first and the rest follows only if the character accepted it. After a refusal
// isDead is still false, so a later contact or choice can try again.
bool PickupEntity::Pickup(CharacterEntity& character) {
    if (!RequireServerActive("PickupEntity::Pickup")) return false;
    // Taken earlier in this frame: the destroy has not happened yet, but it is no longer there.
    if (isDead) return false;
    // Stays false for a type the switch does not handle, so such a pickup is not used up.
    bool taken = false;
    switch (type) {
        case PickupType::Ammo:
            taken = character.ServerFillWeaponAmmo(weaponData, ammoAmount);
            break;
        case PickupType::Weapon:
            taken = character.ServerChangeSelectWeapon(weaponData, ammoAmount);
            break;
    }
    if (!taken) return false;
    isDead = true;
    if (pickupUpEffect) {
        // A character without an effect transform gets the effect at its own transform.
        Transform* at = character.effectTransform.Get();
        EffectEntity::PlayEffect(pickupUpEffect, at != nullptr ? *at : character.GetTransform());
    }
    Manager()->Destroy(&Object());
    // The destroyed object still exists at this point in the frame, so templateName can be read
    // for the replacement.
    if (GameplayManager* gameplay = GameplayManager::Singleton();
        gameplay != nullptr && gameplay->respawnPickedupItems)
        gameplay->SpawnPickup(templateName);
    return true;
}

// Adds the checks that a choice needs and a contact does not, then leaves the grant to Pickup. A
// dead character is refused without a log line, one out of reach with a warning.
bool PickupEntity::PickupChosen(CharacterEntity& character) {
    if (!RequireServerActive("PickupEntity::PickupChosen")) return false;
    if (character.Hp() <= 0) return false;
    // Measured between the two transforms, not the colliders, and height counts. With a reach of
    // 3, a distance of exactly 3 passes and 3.4 is refused.
    const float distance = (character.GetTransform().Position() - GetTransform().Position()).Magnitude();
    if (distance > chooseReach) {
        const std::string line =
            fmt::format("[PickupEntity] pickup {} chosen from {:.1f} units away (reach {:.1f}); refused",
                        GetNetId(), distance, chooseReach);
        // The choice came from the character's client: its lines are within that client's budget.
        if (const NetConnection* connection = character.ConnectionToClient())
            Manager()->LogFromConnection(*connection, LogLevel::Warning, line);
        else
            Log::Warning("{}", line);
        return false;
    }
    return Pickup(character);
}

}  // namespace arena
