/*
 * Prepares a match in which characters walk into pickups and power-ups: character and bot
 * templates, trigger templates, a network host and a gameplay manager. The host has to exist
 * before the gameplay manager, and the weapons before the catalog is built. StartHost fills in
 * whichever of the catalog and the manager the test has not made, using the null fixture pointers
 * as the sign that they are missing. Characters are then placed by MoveTo, which also steps frames
 * so that trigger contacts can happen.
 */
#include "tests/src/combat/world_fixture.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"

namespace arena::testing {

namespace {

/// A body that touches triggers: dynamic (a kinematic body and a static trigger raise nothing),
/// without gravity, upright.
void AddBody(SceneObject& o) {
    o.SetLayer(8);
    o.AddComponent<NetIdentity>();
    auto* capsule = o.AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    auto* body = o.AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetFreezeRotation(true, true, true);
}

SceneObject* TriggerTemplate(const std::string& name) {
    SceneObject* t = World::Get().CreateTemplate(name);
    t->AddComponent<NetIdentity>();
    t->AddComponent<BoxCollider>()->SetSize({1, 1, 1});  // the entity makes it a trigger
    SceneObject* look = World::Get().CreateObject("look", &t->GetTransform());
    look->AddComponent<MeshRenderer>();
    return t;
}

}  // namespace

void WorldFixture::SetUp() {
    EngineTest::SetUp();
    Physics::SetGravity({});
    // The two templates differ only in their entity component, which is why SpawnCharacter can
    // treat a clone of either as a CharacterEntity.
    characterTemplate = World::Get().CreateTemplate("Walker");
    AddBody(*characterTemplate);
    characterTemplate->AddComponent<CharacterEntity>();
    botTemplate = World::Get().CreateTemplate("WalkerBot");
    AddBody(*botTemplate);
    botTemplate->AddComponent<BotEntity>();
}

WeaponData* WorldFixture::Weapon(const std::string& name, int32_t position, int32_t maxAmmo,
                                 int32_t maxReserve) {
    return AddWeaponRecord(weapons, name, position, maxAmmo, maxReserve);
}

void WorldFixture::MakeHost() {
    // Both a test and MakeGameplay may call this; the check keeps a second call from creating
    // another manager.
    if (host != nullptr) return;
    host = SceneObject::Create("Host")->AddComponent<NetManager>();
    host->playerTemplate = TemplateRef<SceneObject>(characterTemplate, "Walker");
    host->RegisterTemplate(host->playerTemplate);
    host->RegisterTemplate(TemplateRef<SceneObject>(botTemplate, "WalkerBot"));
    host->networkPort = 0;
}

GameplayManager* WorldFixture::MakeGameplay(const std::function<void(GameplayManager&)>& configure) {
    MakeHost();  // the manager registers its templates with it
    SceneObject* object = SceneObject::Create("gameplay");
    // Kept inactive while components are added and configured, so the manager comes alive with its
    // final fields. Activating it earlier would let it start with defaults.
    object->SetActive(false);
    object->AddComponent<NetIdentity>();
    gameplay = object->AddComponent<GameplayManager>();
    // The default argument is an empty function, and calling one would throw
    // std::bad_function_call.
    if (configure) configure(*gameplay);
    object->SetActive(true);
    return gameplay;
}

void WorldFixture::StartHost(Vector3 playerAt) {
    if (catalog == nullptr) catalog = MakeWeaponCatalog(weapons);
    if (gameplay == nullptr) MakeGameplay();
    ASSERT_TRUE(host->StartHost());
    // The first spawn (the player's ready) puts the player at full health somewhere.
    ASSERT_TRUE(FramesUntil([&] { return Player() != nullptr && Player()->isReady; }, 5))
        << "the host got no player";
    Frames(2);
    // Overrides what the first spawn set. Half health leaves room in both directions: a power-up
    // worth 30 can show as 80, and damage can show as well.
    MoveTo(*Player(), playerAt);
    Player()->isInvincible = false;
    Player()->SetHp(50);
}

CharacterEntity* WorldFixture::Player() const {
    return LocalPlayerAs<CharacterEntity>(*host);
}

CharacterEntity* WorldFixture::SpawnCharacter(Vector3 position, bool bot) {
    SceneObject* o = World::Get().Clone(bot ? *botTemplate : *characterTemplate);
    EXPECT_TRUE(host->Spawn(o));
    auto* c = o->GetComponent<CharacterEntity>();
    MoveTo(*c, position);  // after its start, which may place it at a spawn point
    // MoveTo has already run two frames, so a trigger at this position may have acted on the
    // character; whatever it did to the health is overwritten here.
    c->isInvincible = false;
    c->SetHp(100);
    return c;
}

TemplateRef<SceneObject> WorldFixture::PickupTemplate(const std::string& name, PickupType type,
                                                      WeaponData* weapon, int32_t ammo) {
    SceneObject* t = TriggerTemplate(name);
    auto* pickup = t->AddComponent<PickupEntity>();
    pickup->type = type;
    pickup->weaponData = weapon;
    pickup->ammoAmount = ammo;
    // SpawnAt passes only this name to the gameplay manager, so two templates sharing a name could
    // not be told apart there.
    return TemplateRef<SceneObject>(t, name);
}

TemplateRef<SceneObject> WorldFixture::PowerUpTemplate(const std::string& name, int32_t hp, int32_t armor,
                                                       int32_t exp, std::vector<InGameCurrency> currencies) {
    SceneObject* t = TriggerTemplate(name);
    auto* powerUp = t->AddComponent<PowerUpEntity>();
    powerUp->hp = hp;
    powerUp->armor = armor;
    powerUp->exp = exp;
    powerUp->currencies = std::move(currencies);
    return TemplateRef<SceneObject>(t, name);
}

void WorldFixture::MoveTo(CharacterEntity& character, Vector3 position) {
    // A jump, not a walk: triggers between the old and the new place are not crossed. Each call
    // also advances the game by 0.04 s (two frames of 0.02 s), which counts towards any running
    // timer.
    character.GetTransform().SetPosition(position);
    Physics::SyncTransforms();
    Frames(2);
}

}  // namespace arena::testing
