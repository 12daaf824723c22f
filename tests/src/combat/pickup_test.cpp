/*
 * Checks on a running host how characters take pickups and power-ups, by contact or by command,
 * and what replaces a taken object. A test calls Start first, because it builds the templates,
 * gameplay settings and spawn areas before the host comes up. It then spawns an object near x = 5,
 * moves a character into it and lets frames run, so that contact, removal and replacement can
 * happen. Results are read from the character's slots and stats and from the live objects, where a
 * replacement is told from the original by its position.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "src/data/monetization_manager.h"
#include "src/data/spawn_area.h"
#include "tests/src/combat/world_fixture.h"

namespace arena::testing {
namespace {

// Both areas lie far from the spots at x = 5 where the tests spawn objects, so a character that
// stays where it took something does not touch the replacement. They also differ from each other,
// so a position shows which kind of area was used.
const Vector3 kPickupArea{30, 0, 30};
const Vector3 kPowerUpArea{-30, 0, 30};

class PickupTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The rifle uses slot 0 with a clip of 30 and a reserve of at most 90; the pistol uses
        // slot 1 with 12 and 36. The amounts expected below follow from these limits.
        rifle = Weapon("Rifle", 0, 30, 90);
        pistol = Weapon("Pistol", 1, 12, 36);
    }
    /// Host started with a rifle pickup (40 rounds), an ammunition pickup and two power-ups
    /// registered (none placed); replacements appear at the areas' centres.
    void Start(bool autoPickup, bool respawnPickedupItems = true) {
        // 40 rounds exceed the rifle's clip of 30, so a take by an unarmed character has to split
        // them: 30 go into the clip and 10 into the reserve.
        riflePickup = PickupTemplate("RiflePickup", PickupType::Weapon, rifle, 40);
        pistolPickup = PickupTemplate("PistolPickup", PickupType::Weapon, pistol, 12);
        ammoPickup = PickupTemplate("AmmoPickup", PickupType::Ammo, rifle, 5);
        // The numbers are health, armour and experience, before the taker's own rates apply. The
        // coin gives no health or armour, just 3 experience and 10 COIN.
        boost = PowerUpTemplate("Boost", 20, 25, 9);
        coin = PowerUpTemplate("Coin", 0, 0, 3, {{"COIN", 10}});
        MakeGameplay([&](GameplayManager& g) {
            g.autoPickup = autoPickup;
            g.respawnPickedupItems = respawnPickedupItems;
            g.pickups = {{riflePickup, 0}, {pistolPickup, 0}, {ammoPickup, 0}};
            g.powerUps = {{boost, 0}, {coin, 0}};
            g.pickupSpawnAreas = {Ref<SpawnArea>(Area("pickups", kPickupArea))};
            g.powerUpSpawnAreas = {Ref<SpawnArea>(Area("powerUps", kPowerUpArea))};
        });
        StartHost();
    }
    static SpawnArea* Area(const char* name, Vector3 at) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform().SetPosition(at);
        return o->AddComponent<SpawnArea>();
    }
    // Compares addresses and never dereferences p, so the answer is about this very object and not
    // about another one from the same template.
    static bool Offers(const CharacterEntity& c, const PickupEntity* p) {
        return std::any_of(c.PickableEntities.begin(), c.PickableEntities.end(),
                           [p](const Ref<PickupEntity>& r) { return r.Get() == p; });
    }
    // Returns a copy, so it shows the slot at the time of the call and has to be read again after
    // a change. A negative index would turn into a huge one in the cast.
    static EquippedWeapon SlotAt(const CharacterEntity& c, int32_t index) {
        return c.equippedWeapons[static_cast<size_t>(index)];
    }
    // Writes the slot directly and selects it, bypassing the pickup rules, so a test can start
    // from an exact clip and reserve. The weapon's own equipPosition decides the slot.
    static void Hold(CharacterEntity& c, const WeaponData& w, int32_t clip, int32_t reserve) {
        EquippedWeapon slot;
        slot.defaultId = slot.weaponId = w.GetId();
        slot.currentAmmo = clip;
        slot.currentReserveAmmo = reserve;
        c.WriteSlot(w.equipPosition, slot);
        c.SetSelectWeaponIndex(w.equipPosition);
    }
    /// The one live object of T, expected at `at` with the template name it was spawned under.
    template <typename T>
    static void ExpectOneReplacementAt(Vector3 at, const std::string& templateName) {
        const auto live = Live<T>();
        // A count of one shows both that the taken object is gone and that one replacement came.
        // The assertion also guards live[0]; when it fails it leaves this helper, not the calling
        // test.
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0]->GetTransform().Position(), at);
        EXPECT_EQ(live[0]->templateName, templateName);
        EXPECT_FALSE(live[0]->isDead);
    }

    WeaponData* rifle = nullptr;
    WeaponData* pistol = nullptr;
    // These stay unset until Start fills them, so a test must call Start before it spawns from
    // them.
    TemplateRef<SceneObject> riflePickup, pistolPickup, ammoPickup, boost, coin;
};

// ---- pickups ----

TEST_F(PickupTest, WithoutAutoPickupAPlayerChoosesTheWeaponAndABotTakesItOnContact) {
    Start(false);
    CharacterEntity* player = Player();
    auto* pickup = SpawnAt<PickupEntity>(riflePickup, {5, 0, 0}, true);
    ASSERT_NE(pickup, nullptr);

    MoveTo(*player, {5, 0, 0});
    EXPECT_TRUE(SlotAt(*player, 0).weaponId.empty()) << "contact alone gives a player nothing";
    EXPECT_TRUE(Offers(*player, pickup));
    MoveTo(*player, {-20, 0, 0});
    EXPECT_FALSE(Offers(*player, pickup)) << "leaving the trigger withdraws the offer";
    MoveTo(*player, {5, 0, 0});
    ASSERT_TRUE(Offers(*player, pickup));

    player->CmdPickup(pickup->GetNetId());
    EXPECT_EQ(SlotAt(*player, 0).weaponId, "Rifle");
    EXPECT_EQ(SlotAt(*player, 0).currentAmmo, 30);
    EXPECT_EQ(SlotAt(*player, 0).currentReserveAmmo, 10);
    // The frame lets the removal finish before the offers and the live objects are examined.
    Frames(1);
    EXPECT_TRUE(player->PickableEntities.empty()) << "a destroyed pickup leaves the offers";
    ExpectOneReplacementAt<PickupEntity>(kPickupArea, "RiflePickup");

    CharacterEntity* bot = SpawnCharacter({-20, 0, 10}, true);
    // The bot walks onto the replacement left by the player's take, so the next replacement
    // appears at the very same place.
    MoveTo(*bot, kPickupArea);
    EXPECT_EQ(SlotAt(*bot, 0).weaponId, "Rifle") << "bots take weapons on contact";
    Frames(1);
    ExpectOneReplacementAt<PickupEntity>(kPickupArea, "RiflePickup");
}

TEST_F(PickupTest, AutoPickupTakesWeaponsOnContactAndOffersNothing) {
    Start(true);
    CharacterEntity* player = Player();
    SpawnAt<PickupEntity>(riflePickup, {5, 0, 0}, true);
    MoveTo(*player, {5, 0, 0});
    EXPECT_EQ(SlotAt(*player, 0).weaponId, "Rifle");
    EXPECT_TRUE(player->PickableEntities.empty());
    ExpectOneReplacementAt<PickupEntity>(kPickupArea, "RiflePickup");
}

TEST_F(PickupTest, AmmunitionFillsTheHeldWeaponOnContactUnlessItsReserveIsFull) {
    Start(false);
    CharacterEntity* player = Player();
    // The reserve has room for 20 rounds. One rifle clip would make 70 + 30 = 100, which is cut to
    // 90; the template's own amount of 5 would have given 75.
    Hold(*player, *rifle, 10, 70);
    SpawnAt<PickupEntity>(ammoPickup, {5, 0, 0}, true);
    MoveTo(*player, {5, 0, 0});
    EXPECT_EQ(SlotAt(*player, 0).currentReserveAmmo, 90) << "one clip of the held weapon, capped";
    EXPECT_TRUE(player->PickableEntities.empty()) << "ammunition is never offered";
    ExpectOneReplacementAt<PickupEntity>(kPickupArea, "AmmoPickup");

    auto* refused = SpawnAt<PickupEntity>(ammoPickup, {5, 0, 8}, true);
    MoveTo(*player, {5, 0, 8});
    Frames(3);
    EXPECT_FALSE(refused->isDead);
    EXPECT_FALSE(refused->Object().IsDestroying()) << "a refused pickup stays in the world";
    EXPECT_EQ(SlotAt(*player, 0).currentReserveAmmo, 90);
}

TEST_F(PickupTest, RefusedFarOrDeadChoicesLeaveThePickupInPlace) {
    Start(false);
    CharacterEntity* player = Player();
    // Clip and reserve are both full, so another rifle has nothing to add.
    Hold(*player, *rifle, 30, 90);
    auto* full = SpawnAt<PickupEntity>(riflePickup, {5, 0, 0}, true);
    auto* far = SpawnAt<PickupEntity>(pistolPickup, {5, 0, 8}, true);
    MoveTo(*player, {5, 0, 0});

    player->CmdPickup(full->GetNetId());
    Frames(1);
    EXPECT_FALSE(full->Object().IsDestroying()) << "the same weapon with a full reserve is refused";
    EXPECT_TRUE(Offers(*player, full)) << "and can still be chosen";

    // The capture starts after the first refusal, so the warning found below belongs to the
    // attempt on the distant pickup.
    LogCapture log;
    player->CmdPickup(far->GetNetId());
    EXPECT_TRUE(SlotAt(*player, 1).weaponId.empty()) << "a pickup 8 units away is out of reach";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "refused"));

    player->CmdPickup(NetId{987654});  // no such object: nothing happens
    player->SetHp(0);
    const Ref<PickupEntity> stillThere(far);
    // The dead player now stands right at the pistol pickup, so distance can no longer explain a
    // refusal. The reference is tested before the raw pointer is used again.
    MoveTo(*player, {5, 0, 8});
    ASSERT_TRUE(stillThere);
    player->CmdPickup(far->GetNetId());
    EXPECT_TRUE(SlotAt(*player, 1).weaponId.empty()) << "the dead take nothing";
    Frames(1);
    EXPECT_EQ(Live<PickupEntity>().size(), 2u);
}

TEST_F(PickupTest, DeadCharactersAndBareCollidersTakeNothing) {
    // With automatic pickup on, contact alone would be enough for a living character, which leaves
    // death or the missing character as the reason that nothing is taken.
    Start(true);
    // A character no client owns that is no bot either: bots ask to respawn by themselves.
    CharacterEntity* dead = SpawnCharacter({-20, 0, 10});
    dead->SetHp(0);
    auto* pickup = SpawnAt<PickupEntity>(riflePickup, {5, 0, 0}, true);
    auto* powerUp = SpawnAt<PowerUpEntity>(boost, {5, 0, 6}, false);
    MoveTo(*dead, {5, 0, 0});
    MoveTo(*dead, {5, 0, 6});
    EXPECT_TRUE(SlotAt(*dead, 0).weaponId.empty());
    EXPECT_EQ(dead->Hp(), 0);

    SceneObject* crate = SceneObject::Create("crate");
    crate->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // Without gravity the crate stays at the height of the objects it has to touch.
    crate->AddComponent<Rigidbody>()->SetUseGravity(false);
    for (Vector3 at : {Vector3{5, 0, 0}, Vector3{5, 0, 6}}) {
        crate->GetTransform().SetPosition(at);
        Physics::SyncTransforms();
        Frames(2);
    }
    EXPECT_FALSE(pickup->isDead);
    EXPECT_FALSE(powerUp->isDead);
    EXPECT_EQ(Live<PickupEntity>().size(), 1u);
    EXPECT_EQ(Live<PowerUpEntity>().size(), 1u);
}

TEST_F(PickupTest, WithoutRespawnTakenPickupsAreNotReplacedButPowerUpsAre) {
    Start(true, false);
    CharacterEntity* player = Player();
    SpawnAt<PickupEntity>(riflePickup, {5, 0, 0}, true);
    SpawnAt<PowerUpEntity>(boost, {5, 0, 6}, false);
    MoveTo(*player, {5, 0, 0});
    MoveTo(*player, {5, 0, 6});
    // 60 frames are 1.2 s, longer than the one second a power-up takes to be replaced, so a late
    // pickup replacement would show up too.
    Frames(60);
    EXPECT_TRUE(Live<PickupEntity>().empty());
    ExpectOneReplacementAt<PowerUpEntity>(kPowerUpArea, "Boost");
}

// ---- power-ups ----

TEST_F(PickupTest, PowerUpGrantsScaledAmountsVanishesAtOnceAndIsReplacedAfterOneSecond) {
    Start(false);
    CharacterEntity* player = Player();
    CharacterStats stats;
    stats.addHpRecoveryRate = 0.5f;
    stats.addExpRate = 0.1f;
    // The rates are added to 1, so health is scaled by 1.5 and experience by 1.1. Armour has no
    // such bonus here and arrives as the plain 25.
    player->addStats = stats;
    auto* powerUp = SpawnAt<PowerUpEntity>(boost, {5, 0, 0}, false);
    auto* look = powerUp->Object().GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(look, nullptr);

    MoveTo(*player, {5, 0, 0});
    EXPECT_EQ(player->Hp(), 80) << "50 + ceil(1.5 x 20)";
    EXPECT_EQ(player->Armor(), 25);
    EXPECT_EQ(player->Exp(), 10) << "ceil(1.1 x 9)";
    EXPECT_TRUE(powerUp->isDead);
    EXPECT_FALSE(look->Enabled()) << "it vanishes at once";

    // The taken object still exists while it waits to be replaced, so leaving and entering again
    // tests that its dead state blocks a second grant.
    MoveTo(*player, {-20, 0, 0});
    MoveTo(*player, {5, 0, 0});
    EXPECT_EQ(player->Hp(), 80) << "taken once";
    Frames(40);  // 0.88 s after the take
    EXPECT_FALSE(powerUp->Object().IsDestroying());
    // Eight more frames add 0.16 s, which makes 1.04 s since the take and passes the one second
    // delay.
    Frames(8);
    ExpectOneReplacementAt<PowerUpEntity>(kPowerUpArea, "Boost");

    // At full health a power-up still grants armour and experience, and is still replaced.
    player->SetHp(player->TotalHp());
    MoveTo(*player, kPowerUpArea);
    EXPECT_EQ(player->Hp(), player->TotalHp());
    EXPECT_EQ(player->Armor(), 50);
    EXPECT_EQ(player->Exp(), 0) << "20 experience made level 2";
    EXPECT_EQ(player->level.Get(), 2);
    // The player has to leave before the delay ends, or it would stand on the replacement and take
    // that as well.
    MoveTo(*player, {-20, 0, 0});
    Frames(55);
    ExpectOneReplacementAt<PowerUpEntity>(kPowerUpArea, "Boost");
}

TEST_F(PickupTest, OfTwoCharactersEnteringInOneStepOnlyOneTakesThePowerUp) {
    Start(false);
    CharacterEntity* a = SpawnCharacter({-20, 0, 10}, true);
    CharacterEntity* b = SpawnCharacter({-20, 0, -10}, true);
    a->SetHp(50);
    b->SetHp(50);
    SpawnAt<PowerUpEntity>(boost, {5, 0, 0}, false);
    // Both positions are set before the one sync, so the two bots enter in the same physics step.
    // Moving them one after the other would let the first take it unopposed.
    a->GetTransform().SetPosition({5, 0, 0.2f});
    b->GetTransform().SetPosition({5, 0, -0.2f});
    Physics::SyncTransforms();
    Frames(2);
    // The sum does not depend on which bot wins: one take gives 120, two would give 140.
    EXPECT_EQ(a->Hp() + b->Hp(), 50 + 50 + 20);
}

TEST_F(PickupTest, CurrencyIsCreditedOnlyOnTheTakingPlayersDevice) {
    SceneObject* economy = SceneObject::Create("economy");
    // The object is inactive while the component receives its currency list, so the list is
    // already filled when the object becomes active.
    economy->SetActive(false);
    auto* monetization = economy->AddComponent<MonetizationManager>();
    monetization->currencies = {{"COIN", 0, "Coins", "c"}};
    economy->SetActive(true);
    Start(false);
    BaseMonetizationSave* save = MonetizationManager::Save();
    ASSERT_NE(save, nullptr);

    CharacterEntity* bot = SpawnCharacter({-20, 0, 10}, true);
    SpawnAt<PowerUpEntity>(coin, {5, 0, 6}, false);
    MoveTo(*bot, {5, 0, 6});
    EXPECT_EQ(bot->Exp(), 3) << "the bot gets the experience";
    EXPECT_EQ(save->GetCurrency("COIN"), 0) << "but a bot credits nobody's balance";

    SpawnAt<PowerUpEntity>(coin, {5, 0, 0}, false);
    MoveTo(*Player(), {5, 0, 0});
    EXPECT_EQ(save->GetCurrency("COIN"), 10) << "the host's own player, once";
}

}  // namespace
}  // namespace arena::testing
