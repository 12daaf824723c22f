/*
 * Builds the world that the weapon tests run in: a fighter template, weapon records, recording
 * projectiles and a host with a local player. SetUp only prepares the template, and a test then
 * adds its weapons before StartHost turns them into a catalog and waits for the player to appear.
 * After that SpawnCharacter, Give and Wall change the running scene directly. Hits and launches
 * are kept in static lists shared by the whole process, so they are cleared on both sides of each
 * test.
 */
#include "tests/src/combat/weapon_fixture.h"

#include "engine/scene/ref_fields.h"

namespace arena::testing {

ARENA_REGISTER(TestCharacter)
ARENA_REGISTER(RecordingDamageEntity)

std::vector<DealtHit>& RecordingDamageEntity::Hits() {
    static std::vector<DealtHit> hits;
    return hits;
}

// The pointers do not own their entities, so an entry must not be used once the scene has
// destroyed its entity.
std::vector<RecordingDamageEntity*>& RecordingDamageEntity::Started() {
    static std::vector<RecordingDamageEntity*> started;
    return started;
}

void WeaponFixture::SetUp() {
    EngineTest::SetUp();
    RecordingDamageEntity::Hits().clear();
    RecordingDamageEntity::Started().clear();
    // An empty vector means zero gravity.
    Physics::SetGravity({});

    characterTemplate = World::Get().CreateTemplate("Fighter");
    characterTemplate->SetLayer(8);
    characterTemplate->AddComponent<NetIdentity>();
    auto* capsule = characterTemplate->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    characterTemplate->AddComponent<Rigidbody>()->SetIsKinematic(true);
    characterTemplate->AddComponent<TestCharacter>();
    SceneObject* model = World::Get().CreateTemplate("FighterModel");
    // The model is a child object, which is why StartHost and SpawnCharacter search the children
    // to find it.
    model->GetTransform().SetParent(&characterTemplate->GetTransform(), false);
    model->AddComponent<CharacterModel>();
    model->AddComponent<Animator>();
}

void WeaponFixture::TearDown() {
    // Cleared before the base class tears down, so that the list holds no pointers to entities
    // that are going away.
    RecordingDamageEntity::Hits().clear();
    RecordingDamageEntity::Started().clear();
    EngineTest::TearDown();
}

// Call this before StartHost, which builds the catalog from the records present. The defaults
// launch one entity carrying the full damage of 10, and tests change the returned record for
// anything else.
WeaponData* WeaponFixture::Weapon(const std::string& name, int32_t position, std::vector<AttackAnimation> animations,
                               int32_t maxAmmo, int32_t maxReserve) {
    WeaponData* weapon = AddWeaponRecord(weapons, name, position, maxAmmo, maxReserve);
    weapon->attackAnimations = std::move(animations);
    weapon->spread = 1;
    weapon->damage = 10;
    return weapon;
}

void WeaponFixture::MakeCatalog() {
    catalog = MakeWeaponCatalog(weapons);
}

TemplateRef<SceneObject> WeaponFixture::DamageTemplate(const std::string& name, float speed, float lifeTime,
                                                    float radius, bool relateToAttacker) {
    SceneObject* t = World::Get().CreateTemplate(name);
    t->AddComponent<SphereCollider>()->SetRadius(0.05f);
    auto* body = t->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    // The sphere is only 0.1 across, while at speed 10 it covers 0.2 in a 0.02 s frame; continuous
    // collision keeps it from skipping past thin objects between steps.
    body->SetContinuousCollision(true);
    auto* entity = t->AddComponent<RecordingDamageEntity>();
    entity->speed = speed;
    entity->lifeTime = lifeTime;
    entity->radius = radius;
    entity->relateToAttacker = relateToAttacker;
    return TemplateRef<SceneObject>(t, name);
}

void WeaponFixture::StartHost() {
    // A catalog that a test has already made is kept, so MakeCatalog may be called earlier.
    if (!catalog) MakeCatalog();
    host = SceneObject::Create("Host")->AddComponent<NetManager>();
    host->playerTemplate = TemplateRef<SceneObject>(characterTemplate, "Fighter");
    host->RegisterTemplate(host->playerTemplate);
    host->networkPort = 0;
    // The handler captures the fixture and collects the host's incoming attack messages for tests
    // to inspect; it is registered before the host starts so that none is missed.
    host->RegisterClientMessage<OpMsgCharacterAttack>(
        static_cast<MessageId>(OpMsgCharacterAttack::kOpId),
        [this](NetConnection&, const OpMsgCharacterAttack& m) { hostAttackMessages.push_back(m); });
    ASSERT_TRUE(host->StartHost());
    ASSERT_TRUE(FramesUntil([&] { return Player() != nullptr; }, 5)) << "the host got no player";
    TestCharacter* p = Player();
    // Set on the spawned player and not on the template, so SpawnCharacter has to repeat it, along
    // with the hit points, for each clone.
    p->characterModel = Ref<CharacterModel>(p->Object().GetComponentInChildren<CharacterModel>());
    p->hp = 100;
}

// Null until the host has created its player, which is what StartHost waits for.
TestCharacter* WeaponFixture::Player() const {
    return LocalPlayerAs<TestCharacter>(*host);
}

TestCharacter* WeaponFixture::SpawnCharacter(Vector3 position) {
    SceneObject* o = World::Get().Clone(*characterTemplate, position, Quaternion::Identity());
    EXPECT_TRUE(host->Spawn(o));
    auto* c = o->GetComponent<TestCharacter>();
    c->characterModel = Ref<CharacterModel>(o->GetComponentInChildren<CharacterModel>());
    c->hp = 100;
    Physics::SyncTransforms();
    return c;
}

// Overwrites the slot and selects it without going through the switch command. The clip is not
// held to the weapon's maximum, and after several calls the last weapon given is the one in hand.
void WeaponFixture::Give(CharacterEntity& c, const WeaponData& weapon, int32_t clip, int32_t reserve) {
    EquippedWeapon slot;
    slot.defaultId = slot.weaponId = weapon.GetId();
    slot.currentAmmo = clip;
    slot.currentReserveAmmo = reserve;
    c.WriteSlot(weapon.equipPosition, slot);
    c.SetSelectWeaponIndex(weapon.equipPosition);
}

SceneObject* WeaponFixture::Wall(Vector3 position, Vector3 size) {
    SceneObject* wall = SceneObject::Create("Wall");
    wall->GetTransform().SetPosition(position);
    wall->AddComponent<BoxCollider>()->SetSize(size);
    // Makes the new position and collider known to physics at once, without waiting for a frame.
    Physics::SyncTransforms();
    return wall;
}

}  // namespace arena::testing
