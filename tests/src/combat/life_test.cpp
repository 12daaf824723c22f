// Damage, kills, healing, spawning, revive and stat points of the character, on a host in one
// process (its own player has a connection; the others are owned by nobody, like bots).

#include <gtest/gtest.h>

#include <variant>

#include "engine/base/time.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/effect_entity.h"
#include "src/data/base_monetization_save.h"
#include "src/data/character_attributes.h"
#include "src/data/monetization_manager.h"
#include "src/data/player_save.h"
#include "src/data/weapon_data.h"
#include "tests/src/combat/life_fixture.h"

namespace arena::testing::life {
namespace {

// Checks how hits, kills, heals, respawns and stat points change a character, by calling its
// methods straight on the host's instances and reading the values back. Some tests begin with
// StartWithTwo; the others start the host themselves to catch the invincible phase, prepare
// weapons or use the host's own player. A special gameplay manager has to exist before the host
// starts, because starting makes a default one when there is none. Time is manual: a hit counts
// only once StepFor has passed the spawn invincibility, and notices or effects sent over the
// network need a few more frames before they are read.
class CharacterLifeTest : public LifeTest {
protected:
    /// A host with two living characters no client owns, past their spawn invincibility.
    void StartWithTwo() {
        host = StartHost();
        attacker = SpawnCharacter(*host, "attacker");
        victim = SpawnCharacter(*host, "victim");
        // The extra 0.1 s is five frames of 0.02 s and puts the clock past the end of the
        // invincibility instead of right on it. Without this wait the hits in the calling tests
        // would be ignored.
        StepFor(gameplay->invincibleDuration + 0.1);
        // ASSERT macros return from the function they stand in, so this helper has to return void.
        ASSERT_FALSE(victim->isInvincible.Get());
    }

    // These stay null until a test starts its host. GoogleTest builds a new fixture object for
    // each test, so no pointer carries over.
    LifeGameManager* host = nullptr;
    CharacterEntity* attacker = nullptr;
    CharacterEntity* victim = nullptr;
};

TEST_F(CharacterLifeTest, DamageSplitsBetweenArmourAndHitPoints) {
    struct Case {
        int32_t damage;
        int32_t armor;
        float addReduceDamageRate;
        int32_t expectArmor;
        int32_t expectHp;
    };
    // Hit points lose the damage minus the shielded share. 40 against 100 armour shields 0.3 x 40
    // = 12, so 28 get through and 72 remain; against 10 armour only 0.3 x 10 = 3 are shielded, so
    // 37 get through. With the reduction held at 0.6, 10 damage becomes 4.
    const Case cases[] = {
        {40, 100, 0, 60, 72},   // armour absorbs 40, shields 30 % of it
        {40, 10, 0, 0, 63},     // armour shields only its own 10
        {40, 0, 0, 0, 60},      // no armour
        {10, 0, 0.9f, 0, 96},   // reduction capped at 0.6
        {1, 5, 0, 4, 100},      // the share of a single point rounds up to all of it
    };
    StartWithTwo();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.damage << " damage against " << c.armor << " armour");
        // Each case replaces the whole stats value, so the 0.9 reduction of the fourth case cannot
        // leak into the fifth. The stats go in before the refill because TotalHp depends on them.
        CharacterStats stats;
        stats.addReduceDamageRate = c.addReduceDamageRate;
        victim->addStats = stats;
        victim->SetHp(victim->TotalHp());
        victim->SetArmor(c.armor);
        victim->ReceiveDamage(attacker, c.damage);
        EXPECT_EQ(victim->Armor(), c.expectArmor);
        EXPECT_EQ(victim->Hp(), c.expectHp);
    }
}

TEST_F(CharacterLifeTest, LeechHealsALivingAttackerOnlyAndADeadOneStillGetsTheKill) {
    StartWithTwo();
    CharacterStats leech;
    leech.addDamageRateLeechHp = 0.5f;
    attacker->addStats = leech;
    // Starting at 50 leaves room below the total of 100, so the leech of 8 shows in full and is
    // not cut off.
    attacker->SetHp(50);
    victim->ReceiveDamage(attacker, 15);
    EXPECT_EQ(attacker->Hp(), 58);  // ceil(0.5 * 15)

    // Kill credit does not ask whether the attacker lives, but leech does: half of the damage
    // would otherwise lift the attacker from 0 and bring it back without a respawn.
    attacker->SetHp(0);
    victim->ReceiveDamage(attacker, 200);
    EXPECT_EQ(victim->Hp(), 0);
    EXPECT_EQ(attacker->Hp(), 0);
    EXPECT_EQ(attacker->killCount.Get(), 1);
    EXPECT_EQ(victim->dieCount.Get(), 1);
}

TEST_F(CharacterLifeTest, SpawnInvincibilityIgnoresHitsUntilItsDurationHasPassed) {
    // StartWithTwo would wait the invincibility out, so the pair is spawned by hand here.
    host = StartHost();
    attacker = SpawnCharacter(*host, "attacker");
    victim = SpawnCharacter(*host, "victim");
    ASSERT_TRUE(victim->isInvincible.Get());
    victim->ReceiveDamage(attacker, 30);
    EXPECT_EQ(victim->Hp(), 100);

    // The two waits bracket the end of the invincibility: the first stops 0.2 s before it, the
    // second 0.1 s after it.
    StepFor(gameplay->invincibleDuration - 0.2);
    EXPECT_TRUE(victim->isInvincible.Get());
    StepFor(0.3);
    EXPECT_FALSE(victim->isInvincible.Get());
    victim->ReceiveDamage(attacker, 30);
    EXPECT_EQ(victim->Hp(), 70);
}

TEST_F(CharacterLifeTest, RefusedDamageLeavesEverythingAsItWas) {
    // Made first, or the host would start with a default manager and the hit would land.
    // StartWithTwo still waits out the invincibility, so the refusal comes from CanReceiveDamage
    // alone.
    MakeGameplay<NoDamageGameplay>();
    StartWithTwo();
    victim->SetArmor(50);
    victim->ReceiveDamage(attacker, 500);
    EXPECT_EQ(victim->Hp(), 100);
    EXPECT_EQ(victim->Armor(), 50);
    EXPECT_EQ(attacker->killCount.Get(), 0);
}

TEST_F(CharacterLifeTest, AKillCreditsExperienceScoreCurrencyAndSendsTheNotice) {
    SceneObject* shop = SceneObject::Create("Monetization");
    // The object is inactive while its currency list is filled, so the manager is switched on with
    // GOLD already known.
    shop->SetActive(false);
    auto* monetization = shop->AddComponent<MonetizationManager>();
    InGameCurrencySetting gold;
    gold.id = "GOLD";
    monetization->currencies = {gold};
    shop->SetActive(true);
    host = StartHost();
    CharacterEntity* player = WaitForLocalCharacter(*host);
    ASSERT_NE(player, nullptr);
    // Rewards grow with the victim's level: level 3 of 5 is half way along each range.
    gameplay->maxLevel = 5;
    gameplay->exp = IntAttribute{1000, 1000, 1};  // no level gained here
    // An IntAttribute runs from its first number to its second, with the third as the exponent on
    // the level's share, here (3 - 1) / (5 - 1) = 0.5. Experience is therefore 10 + 50 = 60 before
    // the killer's rate, and the score, with the share squared, 10 + 10 = 20.
    gameplay->rewardExp = IntAttribute{10, 110, 1};
    gameplay->killScore = IntAttribute{10, 50, 2};
    // Two entries may name the same currency; their amounts add up, 8 from the first and 3 from
    // the second.
    gameplay->rewardCurrencies.resize(2);
    gameplay->rewardCurrencies[0].currencyId = "GOLD";
    gameplay->rewardCurrencies[0].amount = IntAttribute{4, 12, 1};
    gameplay->rewardCurrencies[1].currencyId = "GOLD";
    gameplay->rewardCurrencies[1].amount = IntAttribute{3, 3, 1};
    CharacterStats rates;
    rates.addExpRate = 0.5f;
    rates.addScoreRate = 1.0f;
    player->addStats = rates;
    victim = SpawnCharacter(*host, "victim");
    victim->level = 3;
    StepFor(gameplay->invincibleDuration + 0.1);

    victim->ReceiveDamage(player, 1000);
    StepFor(0.1);
    EXPECT_EQ(player->killCount.Get(), 1);
    EXPECT_EQ(victim->dieCount.Get(), 1);
    EXPECT_EQ(player->Exp(), 90);                                     // 1.5 x (10 + 0.5 x 100)
    EXPECT_EQ(player->score.Get(), 40);                               // 2 x (10 + 0.5^2 x 40)
    EXPECT_EQ(MonetizationManager::Save()->GetCurrency("GOLD"), 11);  // (4 + 0.5 x 8) + 3
    // No weapon held: the notice carries an empty weapon id.
    EXPECT_EQ(host->kills, (std::vector<std::string>{"host>victim:"}));

    // A killer without a client (a bot) is not paid.
    victim->SetHp(victim->TotalHp());
    StepFor(gameplay->invincibleDuration + 0.1);
    player->ReceiveDamage(victim, 1000);
    StepFor(0.1);
    EXPECT_EQ(victim->killCount.Get(), 1);
    EXPECT_EQ(MonetizationManager::Save()->GetCurrency("GOLD"), 11);
}

TEST_F(CharacterLifeTest, OneGainCanRaiseSeveralLevelsEachWithItsEffectKeepingTheRestAndTheHostStoresIt) {
    SceneObject* effect = World::Get().CreateTemplate("LevelUp");
    effect->AddComponent<EffectEntity>()->lifeTime = 5;
    host = StartHost();
    CharacterEntity* player = WaitForLocalCharacter(*host);
    ASSERT_NE(player, nullptr);
    player->levelUpEffect = TemplateRef<SceneObject>(effect, "LevelUp");
    gameplay->exp = IntAttribute{100, 100, 1};
    gameplay->rewardExp = IntAttribute{350, 350, 1};
    gameplay->addingStatPoint = 2;
    victim = SpawnCharacter(*host, "victim");
    // Searching with rfind from position 0 is a prefix test, so whatever follows the template's
    // name does not matter. The template itself must not turn up in the search, or the expected 3
    // would be 4.
    const auto played = [] {
        int n = 0;
        for (EffectEntity* e : World::Get().FindAllOfType<EffectEntity>())
            if (e->Object().Name().rfind("LevelUp", 0) == 0) ++n;
        return n;
    };

    // Calling KilledTarget directly rewards the same victim again and again without a death or
    // respawn in between. Each level costs 100, so 350 pays for three, from 1 to 4, and leaves 50;
    // at 2 points a level that gives 6 stat points.
    player->KilledTarget(victim);
    EXPECT_EQ(player->level.Get(), 4);
    EXPECT_EQ(player->Exp(), 50);
    EXPECT_EQ(player->statPoint.Get(), 6);
    EXPECT_EQ(played(), 3) << "one effect for each level gained";
    EXPECT_EQ(PlayerSave::GetLevel(), 4);
    EXPECT_EQ(PlayerSave::GetExp(), 50);

    // At the top level experience only grows.
    gameplay->maxLevel = 5;
    // 50 + 350 = 400, and one level for 100 reaches the top. The other 300 are kept although they
    // would pay for three more.
    player->KilledTarget(victim);
    EXPECT_EQ(player->level.Get(), 5);
    EXPECT_EQ(player->Exp(), 300);
    EXPECT_EQ(played(), 4);
    player->KilledTarget(victim);
    EXPECT_EQ(played(), 4) << "no level, no effect";
}

TEST_F(CharacterLifeTest, HealAddsToTheLivingUpToTheirTotalAndNeverRaisesTheDead) {
    StartWithTwo();
    victim->SetHp(40);
    victim->Heal(30);
    EXPECT_EQ(victim->Hp(), 70);
    victim->Heal(1000);
    EXPECT_EQ(victim->Hp(), 100);
    // Zero hit points mean dead. If Heal added to them as to any other value, a heal would get
    // round the respawn rule.
    victim->SetHp(0);
    victim->Heal(50);
    EXPECT_EQ(victim->Hp(), 0);
}

TEST_F(CharacterLifeTest, RespawnAsksTheRuleWithTheAdFlagAndSpawnsInvincibleWhenAllowed) {
    StartWithTwo();
    victim->SetArmor(20);
    victim->SetHp(0);
    // Drops whatever the rule has recorded so far, so the sizes checked below count only this
    // test's commands.
    rule->asked.clear();
    rule->respawned.clear();

    rule->canRespawn = false;
    victim->CmdRespawn(true);
    EXPECT_EQ(victim->Hp(), 0);
    EXPECT_TRUE(rule->respawned.empty());

    rule->canRespawn = true;
    victim->CmdRespawn(true);
    // Both commands reached CanCharacterRespawn, but only the allowed one went on to
    // RespawnCharacter.
    ASSERT_EQ(rule->asked.size(), 2u);
    ASSERT_EQ(rule->respawned.size(), 1u);
    EXPECT_EQ(rule->respawned[0], RespawnParams{true});
    EXPECT_EQ(victim->Hp(), 100);
    EXPECT_FALSE(victim->LifeState().isDead);
    EXPECT_TRUE(victim->isInvincible.Get());
    EXPECT_EQ(victim->Armor(), 20);  // armour is not restored

    // The rule may still refuse the spawn itself.
    victim->SetHp(0);
    rule->respawn = false;
    victim->CmdRespawn(false);
    EXPECT_EQ(victim->Hp(), 0);
}

TEST_F(CharacterLifeTest, ReviveRestoresTheLoadoutFullAndKeepsPickupsInSlotsItLeavesEmpty) {
    // Rifle and Shotgun share slot 0, so the pickup pushes the loadout's weapon out. Knife goes to
    // slot 2, which the loadout "Rifle|Pistol" does not use.
    AddWeapon("Rifle", 0, 30, 90);
    AddWeapon("Pistol", 1, 12, 36);
    WeaponData* shotgun = AddWeapon("Shotgun", 0, 6, 18);
    WeaponData* knife = AddWeapon("Knife", 2, 1, 0);
    host = StartHost();
    victim = SpawnCharacter(*host, "victim");
    victim->SetSelectWeapons("Rifle|Pistol");
    ASSERT_EQ(victim->defaultWeaponIndex, 0);

    // This is a copy of the slot; the spent ammo takes effect only through WriteSlot. With 2 and 0
    // left, the 12 and 36 after the revive can only come from a refill.
    EquippedWeapon pistol = victim->equippedWeapons[1];
    pistol.currentAmmo = 2;
    pistol.currentReserveAmmo = 0;
    victim->WriteSlot(1, pistol);
    ASSERT_TRUE(victim->ServerChangeSelectWeapon(shotgun, 3));
    ASSERT_TRUE(victim->ServerChangeSelectWeapon(knife, 0));
    // Moves the selection off the default slot, so that its return to index 0 after the revive can
    // be seen.
    victim->SetSelectWeaponIndex(2);

    victim->ServerRevive();
    const EquippedWeapon slots[] = {victim->equippedWeapons[0], victim->equippedWeapons[1],
                                    victim->equippedWeapons[2]};
    EXPECT_EQ(slots[0].weaponId, "Rifle");
    EXPECT_EQ(slots[0].currentAmmo, 30);
    EXPECT_EQ(slots[0].currentReserveAmmo, 90);
    EXPECT_EQ(slots[1].weaponId, "Pistol");
    EXPECT_EQ(slots[1].currentAmmo, 12);
    EXPECT_EQ(slots[1].currentReserveAmmo, 36);
    EXPECT_EQ(slots[2].weaponId, "Knife");
    EXPECT_EQ(slots[2].currentAmmo, 1);
    EXPECT_EQ(victim->selectWeaponIndex.Get(), 0);
}

TEST_F(CharacterLifeTest, AttributesCostAStatPointAndNeedAKnownName) {
    host = StartHost();
    CharacterEntity* player = WaitForLocalCharacter(*host);
    ASSERT_NE(player, nullptr);
    CharacterAttributes tough;
    tough.SetName("Tough");
    tough.stats.addMaxHp = 25;
    // The gameplay manager is handed the address of a local, which is why the attributes are
    // cleared again before the test ends.
    gameplay->attributes.Set("Tough", &tough);

    player->CmdAddAttribute("Tough");  // no stat point yet
    EXPECT_EQ(player->addStats->addMaxHp, 0);

    player->statPoint = 1;
    // The name is looked up before anything is paid, so an unknown one leaves the point unspent.
    player->CmdAddAttribute("Nimble");  // no such attribute
    EXPECT_EQ(player->statPoint.Get(), 1);

    player->CmdAddAttribute("Tough");
    EXPECT_EQ(player->addStats->addMaxHp, 25);
    EXPECT_EQ(player->statPoint.Get(), 0);
    EXPECT_EQ(player->TotalHp(), 125);
    // The first purchase used the only point, so the bonus must not be added a second time and
    // stays at 25, not 50.
    player->CmdAddAttribute("Tough");
    EXPECT_EQ(player->addStats->addMaxHp, 25);
    gameplay->attributes.Clear();
}

TEST_F(CharacterLifeTest, EffectsComeFromTheAttackersWeaponAndAHitShowsEvenWhenRefused) {
    // The attacker's weapon launches a damage template carrying a spawn and a hit effect.
    const auto effect = [](const std::string& name) {
        SceneObject* t = World::Get().CreateTemplate(name);
        t->AddComponent<EffectEntity>()->lifeTime = 5;
        return TemplateRef<EffectEntity>(t->GetComponent<EffectEntity>(), name);
    };
    SceneObject* shot = World::Get().CreateTemplate("Shot");
    auto* damage = shot->AddComponent<DamageEntity>();
    damage->spawnEffectTemplate = effect("Flash");
    damage->hitEffectTemplate = effect("Spark");
    WeaponData* gun = AddWeapon("Gun", 0, 10, 10);
    // The effect is found by going from the attacker's weapon to its damage template and on to the
    // DamageEntity there, which names the spawn and hit effects.
    gun->damageTemplate = TemplateRef<SceneObject>(shot, "Shot");
    MakeGameplay<NoDamageGameplay>();
    StartWithTwo();
    attacker->SetSelectWeapons("Gun");
    const auto played = [](const std::string& name) {
        int n = 0;
        for (EffectEntity* e : World::Get().FindAllOfType<EffectEntity>())
            if (e->Object().Name().rfind(name, 0) == 0) ++n;
        return n;
    };

    victim->ReceiveDamage(attacker, 10);  // refused by the mode, shown all the same
    StepFor(0.1);
    EXPECT_EQ(victim->Hp(), 100);
    EXPECT_EQ(played("Spark"), 1);

    // Called directly on the instance, so no frames are needed before counting. The attacker's id
    // selects the weapon and the second argument the kind of effect.
    victim->RpcEffect(attacker->GetNetId(), CharacterEntity::RPC_EFFECT_DAMAGE_SPAWN);
    victim->RpcEffect(attacker->GetNetId(), 7);
    victim->RpcEffect(arena::NetId{999999}, CharacterEntity::RPC_EFFECT_DAMAGE_HIT);
    EXPECT_EQ(played("Flash"), 1);
    EXPECT_EQ(played("Spark"), 1) << "an unknown kind or object plays nothing";
}

}  // namespace
}  // namespace arena::testing::life
