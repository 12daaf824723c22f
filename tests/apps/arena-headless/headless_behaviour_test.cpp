// The headless player's aim against the character's own facing rule, and its choice of pickups in
// a host's match.

#include "apps/arena-headless/headless_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "src/client/client_join.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/character_attributes.h"
#include "src/input/input_manager.h"
#include "tests/src/combat/world_fixture.h"
#include "tests/support/engine_test.h"

namespace arena::headless {
namespace {

class HeadlessAim : public testing::EngineTest {};

// ScreenAim turns a world direction into a stick position for a given camera yaw, and Rotate turns
// the stick back into a facing. Running one after the other must cancel the yaw, whatever it is.
TEST_F(HeadlessAim, TheAimStickTurnsTheCharacterToFaceTheWorldDirectionWhateverTheCameraYaw) {
    SceneObject* object = SceneObject::Create("Fighter");
    auto* character = object->AddComponent<CharacterEntity>();
    SceneObject* cameraObject = SceneObject::Create("Camera");
    character->targetCamera.Reset(cameraObject->AddComponent<Camera>());
    for (float cameraYaw : {0.0f, 45.0f, 200.0f, -90.0f}) {
        // The pitch of 30 degrees stays the same throughout, and the stick must depend on the yaw
        // alone.
        cameraObject->GetTransform().SetRotation(Quaternion::Euler(30, cameraYaw, 0));
        for (Vector3 toEnemy : {Vector3{0, 0, 5}, Vector3{3, 0, -4}, Vector3{-2, 1, 0.5f}}) {
            SCOPED_TRACE(::testing::Message()
                         << "camera " << cameraYaw << ", enemy " << toEnemy.x << "," << toEnemy.z);
            // The yaw is read back from the transform because Euler angles can return in another
            // range, for instance 270 for -90.
            const float camera = cameraObject->GetTransform().EulerAngles().y;
            character->Rotate(ScreenAim(toEnemy, camera));
            const Vector3 forward = character->GetTransform().Forward();
            // Height is dropped, so the third enemy, one unit higher, is aimed at as if it stood
            // on the ground.
            const Vector2 want = Vector2{toEnemy.x, toEnemy.z}.Normalized();
            // The character's yaw is cut to whole degrees: within a degree of the enemy.
            EXPECT_GT(Vector2::Dot(Vector2{forward.x, forward.z}.Normalized(), want),
                      std::cos(1.01f * 3.14159f / 180));
        }
    }
    EXPECT_EQ(ScreenAim(Vector3{0, 3, 0}, 45), Vector2::Zero()) << "straight up is no aim: no shot";
}

// The character arrives alive (its first state block) before the server's spawn position does:
// the line waits for the position, and comes once per spawn in either order.
TEST_F(HeadlessAim, TheSpawnedLineWaitsForTheServersSpawnPositionAndComesOncePerSpawn) {
    auto* me = SceneObject::Create("Fighter")->AddComponent<CharacterEntity>();
    me->hp = 100;
    client::SpawnLine line;
    ::testing::internal::CaptureStdout();
    // Hit points are there but no spawn position, so nothing may be printed yet.
    line.Follow(*me, "alice");
    me->TargetSpawn({12, 0, -7});
    line.Follow(*me, "alice");
    // The same spawn followed again must stay silent.
    line.Follow(*me, "alice");
    me->hp = 0;
    line.Follow(*me, "alice");
    me->TargetSpawn({3, 0, 4});  // the respawn's position first, its hit points after
    line.Follow(*me, "alice");
    me->hp = 100;
    line.Follow(*me, "alice");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Six calls to Follow must give exactly these two lines. The second needs the position (3, 4)
    // together with 100 hit points, and both hold only at the last call.
    EXPECT_EQ(out,
              "event=spawned name=alice hp=100 x=12.0 z=-7.0\n"
              "event=spawned name=alice hp=100 x=3.0 z=4.0\n");
}

/// A host whose own player holds a rifle (slot 0) and a knife (slot 2) and has no pistol; weapon
/// pickups wait to be chosen.
class HeadlessPickups : public testing::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The tests lean on this order of damage at position 0: shotgun 48, rifle 12, smg 6. With
        // the rifle in hand, the shotgun is an improvement and the smg is not.
        rifle = Damage(Weapon("Rifle", 0, 30, 120), 12);
        shotgun = Damage(Weapon("Shotgun", 0, 6, 36), 48);
        smg = Damage(Weapon("Smg", 0, 40, 160), 6);
        pistol = Damage(Weapon("Pistol", 1, 12, 96), 9);
        knife = Damage(Weapon("Knife", 2), 15);
        // Without this the knife, held with no rounds at all, would look as empty as a dry gun.
        knife->unlimitAmmo = true;
        shotgunPickup = PickupTemplate("ShotgunPickup", PickupType::Weapon, shotgun, 12);
        smgPickup = PickupTemplate("SmgPickup", PickupType::Weapon, smg, 40);
        riflePickup = PickupTemplate("RiflePickup", PickupType::Weapon, rifle, 30);
        pistolPickup = PickupTemplate("PistolPickup", PickupType::Weapon, pistol, 12);
        ammoPickup = PickupTemplate("AmmoPickup", PickupType::Ammo, nullptr, 0);
        MakeGameplay([&](GameplayManager& g) {
            // With this off, standing on a weapon only puts it among PickableEntities, and the
            // behaviour has to choose it.
            g.autoPickup = false;
            g.respawnPickedupItems = false;
            g.pickups = {{shotgunPickup, 0}, {smgPickup, 0}, {riflePickup, 0}, {pistolPickup, 0}, {ammoPickup, 0}};
        });
        StartHost();
        me = Player();
        me->playerName.Set("alice");
        // Hold also selects the slot it fills, so the rifle is held a second time to bring it back
        // into the hand after the knife.
        Hold(*rifle, 30, 100);
        Hold(*knife, 0, 0);
        Hold(*rifle, 30, 100);
        Application::SetMobilePlatform(true);  // as the program runs: the character reads the simulated controls
        behaviour = SceneObject::Create("Player")->AddComponent<HeadlessBehaviour>();
        behaviour->behaviour = Behaviour::Wander;
        // A million between chats keeps chat out of these short runs and their captured output.
        behaviour->chatIntervalMin = behaviour->chatIntervalMax = 1e6;
    }
    // Returns the weapon it was given, so that it can wrap the call that makes it.
    static WeaponData* Damage(WeaponData* w, int32_t damage) {
        w->damage = damage;
        return w;
    }
    // Puts the weapon into the slot of its own equip position with the given rounds, then selects
    // that slot. The slot is written first, so the selection lands on the new weapon. Tests call
    // it again to change the rounds of a weapon already held.
    void Hold(const WeaponData& w, int32_t clip, int32_t reserve) {
        EquippedWeapon slot;
        slot.defaultId = slot.weaponId = w.GetId();
        slot.currentAmmo = clip;
        slot.currentReserveAmmo = reserve;
        me->WriteSlot(w.equipPosition, slot);
        me->SetSelectWeaponIndex(w.equipPosition);
    }
    PickupEntity* Place(const TemplateRef<SceneObject>& templ, Vector3 at) {
        return SpawnAt<PickupEntity>(templ, at, true);
    }
    std::string Slot(int32_t index) const { return me->equippedWeapons[static_cast<size_t>(index)].weaponId; }

    WeaponData *rifle = nullptr, *shotgun = nullptr, *smg = nullptr, *pistol = nullptr, *knife = nullptr;
    TemplateRef<SceneObject> shotgunPickup, smgPickup, riflePickup, pistolPickup, ammoPickup;
    CharacterEntity* me = nullptr;
    HeadlessBehaviour* behaviour = nullptr;
};

TEST_F(HeadlessPickups, WantsHarderHittingWeaponsEmptySlotsAndAmmunitionWhenLow) {
    // WantsPickup is asked directly and no frame runs, so the player stays put and the pickups
    // stay where they lie.
    behaviour->behaviour = Behaviour::Idle;
    PickupEntity* better = Place(shotgunPickup, {30, 0, 0});
    PickupEntity* worse = Place(smgPickup, {30, 0, 5});
    PickupEntity* same = Place(riflePickup, {30, 0, 10});
    PickupEntity* emptySlot = Place(pistolPickup, {30, 0, 15});
    PickupEntity* ammo = Place(ammoPickup, {30, 0, 20});
    ASSERT_TRUE(better && worse && same && emptySlot && ammo);
    EXPECT_TRUE(WantsPickup(*me, *better));
    EXPECT_FALSE(WantsPickup(*me, *worse));
    EXPECT_FALSE(WantsPickup(*me, *same)) << "the same weapon only tops up the reserve";
    EXPECT_TRUE(WantsPickup(*me, *emptySlot));
    EXPECT_FALSE(WantsPickup(*me, *ammo)) << "100 in reserve is more than a clip";
    // One round under the rifle's clip of 30, the highest reserve that still counts as low.
    Hold(*rifle, 30, 29);
    EXPECT_TRUE(WantsPickup(*me, *ammo)) << "less than a clip in reserve";
    // The rifle in slot 0 is still low at 29, so the answer must come from the weapon in hand and
    // not from the other slots.
    Hold(*knife, 0, 0);
    EXPECT_FALSE(WantsPickup(*me, *ammo)) << "a melee weapon in hand needs none";
    better->isDead = true;
    EXPECT_FALSE(WantsPickup(*me, *better)) << "already taken";
}

TEST_F(HeadlessPickups, WalksToAWantedWeaponAndChoosesItThereButLeavesAWorseOneLying) {
    PickupEntity* worse = Place(smgPickup, {-20, 0, 0});  // under the player's feet
    ::testing::internal::CaptureStdout();
    // Several frames give the behaviour time to take the smg if it wrongly wanted it.
    Frames(5);
    ASSERT_FALSE(me->PickableEntities.empty()) << "the worse weapon is offered";
    EXPECT_EQ(Slot(0), "Rifle") << "but not chosen";

    // The shotgun lies ten units along +z from the player, so the stick must read 0 across and 1
    // forward.
    Place(shotgunPickup, {-20, 0, 10});
    Frames(1);
    EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0, 0.05f);
    EXPECT_NEAR(InputManager::GetAxis("Vertical", false), 1, 0.05f) << "walks north, to the shotgun";

    // The player is put on the spot instead of walking there, so the test need not wait for the
    // way.
    MoveTo(*me, {-20, 0, 10});
    Frames(2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Slot(0), "Shotgun");
    EXPECT_NE(out.find("event=pickup name=alice item=Shotgun"), std::string::npos) << out;
    // The capture began before the first frames, so this covers the whole time the player stood on
    // the smg.
    EXPECT_EQ(out.find("item=Smg"), std::string::npos) << out;
    EXPECT_FALSE(worse->Object().IsDestroying());
}

TEST_F(HeadlessPickups, WalksIntoAmmunitionWhenLowAndReportsWhatTheServerGave) {
    // A reserve of 5 against a clip of 30 makes ammunition wanted, and the one clip it gives
    // brings the reserve to 35.
    Hold(*rifle, 30, 5);
    Place(ammoPickup, {-20, 0, -10});
    ::testing::internal::CaptureStdout();
    Frames(1);
    EXPECT_NEAR(InputManager::GetAxis("Vertical", false), -1, 0.05f) << "walks south, to the ammunition";
    MoveTo(*me, {-20, 0, -10});
    Frames(3);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(me->equippedWeapons[0].currentReserveAmmo, 35) << "one clip of the rifle";
    EXPECT_NE(out.find("event=pickup name=alice item=ammo weapon=Rifle reserve=35"), std::string::npos) << out;
}

TEST_F(HeadlessPickups, AFighterWithNothingLeftToFirePutsTheGunAwayForTheNextSlotThatCanHit) {
    behaviour->behaviour = Behaviour::Fight;
    Hold(*rifle, 0, 10);
    Frames(3);
    EXPECT_EQ(me->selectWeaponIndex.Get(), 0) << "rounds in reserve: it reloads instead";
    // Now both clip and reserve are empty, which is what makes the fighter change slots; an empty
    // clip alone did not.
    Hold(*rifle, 0, 0);
    Frames(3);
    EXPECT_EQ(me->selectWeaponIndex.Get(), 2) << "no pistol in slot 1: the knife";
    Hold(*knife, 0, 0);
    Frames(3);
    EXPECT_EQ(me->selectWeaponIndex.Get(), 2) << "a melee weapon is never dry";
}

// A shot into cover is wasted: with a wall between, the fighter holds fire and walks in.
TEST_F(HeadlessPickups, AFighterHoldsFireAtAnEnemyBehindAWallAndWalksIn) {
    behaviour->behaviour = Behaviour::Fight;
    const Vector3 at = me->TempTransform().Position();
    SpawnCharacter(at + Vector3{0, 0, 4}, true);
    SceneObject* wall = SceneObject::Create("Cover");
    wall->SetTag("Wall");
    // The wall stands halfway to the enemy, who is four units north. It is three wide and three
    // high, centred one unit up, so it covers the straight line between them.
    wall->GetTransform().SetPosition(at + Vector3{0, 1, 2});
    wall->AddComponent<BoxCollider>()->SetSize({3, 3, 0.5f});
    // The wall is there first and then switched off, so the same fighter and enemy are seen with
    // and without cover.
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "behind the wall" : "in the open");
        wall->SetActive(hidden);
        Frames(3);
        const Vector2 aim{InputManager::GetAxis("Mouse X", true), InputManager::GetAxis("Mouse Y", true)};
        // A pushed aim stick is what fires, so it must rest at zero while the wall stands and move
        // once it is gone.
        EXPECT_EQ(aim.Magnitude() > 0, !hidden);
        if (hidden) EXPECT_GT(InputManager::GetAxis("Vertical", true), 0.5f) << "straight at it";
    }
}

// Stat points are spent as the HUD's offer would have them: one attribute per point, a moment
// between purchases, through the character's command.
TEST_F(HeadlessPickups, AFighterSpendsEachStatPointOnAnOfferedAttribute) {
    behaviour->behaviour = Behaviour::Fight;
    // The gameplay table keeps only a pointer to this local, so it has to live through the frames
    // below. As the only entry it is also the only possible offer, which makes the random choice
    // certain.
    CharacterAttributes vitality;
    vitality.SetName("AttrVitality");
    vitality.randomWeight = 1;
    vitality.stats.addMaxHp = 20;
    gameplay->attributes = {{"AttrVitality", &vitality}};
    me->statPoint = 2;
    ::testing::internal::CaptureStdout();
    Frames(5);
    EXPECT_EQ(me->statPoint.Get(), 1) << "one point a moment";
    // Long enough for the pause after the first purchase to pass and the second point to be spent.
    Frames(60);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(me->statPoint.Get(), 0);
    // Two purchases of 20 each add up.
    EXPECT_EQ(me->addStats.Get().addMaxHp, 40);
    // The line gives the points held before the purchase: 2 for the first and 1 for the second.
    EXPECT_NE(out.find("event=attribute name=AttrVitality stat_points=2"), std::string::npos) << out;
    EXPECT_NE(out.find("event=attribute name=AttrVitality stat_points=1"), std::string::npos) << out;
}

TEST(HeadlessAttributes, TheOfferHoldsDifferentAttributesDrawnByWeight) {
    CharacterAttributes a, b, c;
    a.randomWeight = 5;
    b.randomWeight = 3;
    c.randomWeight = 1;
    // The null entry can never be offered, so asking for five gives three.
    const OrderedMap<std::string, CharacterAttributes*> table{
        {"A", &a}, {"B", &b}, {"C", &c}, {"Gone", nullptr}};
    struct Case {
        size_t count, offered;
    };
    for (const Case k : {Case{3, 3}, Case{2, 2}, Case{5, 3}, Case{0, 0}}) {
        // The draw is random, so each count is tried twenty times.
        for (int draw = 0; draw < 20; ++draw) {
            std::vector<std::string> offers = DealAttributeOffers(table, k.count);
            ASSERT_EQ(offers.size(), k.offered) << k.count << " asked";
            // std::unique finds only neighbouring duplicates, so the names are sorted first; it
            // returns the end when there are none.
            std::sort(offers.begin(), offers.end());
            EXPECT_EQ(std::unique(offers.begin(), offers.end()), offers.end()) << "each offered once";
            for (const std::string& name : offers) EXPECT_NE(table.Find(name), nullptr) << name;
        }
    }
    EXPECT_TRUE(DealAttributeOffers({}, 3).empty());
}

}  // namespace
}  // namespace arena::headless
