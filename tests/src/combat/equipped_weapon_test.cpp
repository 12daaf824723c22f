/*
 * Checks the bookkeeping of an equipped weapon slot, first as a plain value and then inside a
 * character on a running server. A slot is built here from a loadout id, the id of the weapon now
 * held, the clip count and the reserve count, in that order. SlotTest puts four weapons in a
 * catalogue where slots find their records by id, so the ids used in the tests must match the
 * names given in SetUp. The later fixture adds a gameplay manager, a server and a character whose
 * loadout text fills the slots.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

class SlotTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The numbers are equip position, clip size and reserve limit. Rifle and shells share
        // position 0, and the loadout and pickup tests rely on the two competing for that slot.
        rifle = Weapon("Rifle", 0, 30, 90);
        pistol = Weapon("Pistol", 1, 5, 10);
        shells = Weapon("Shells", 0, 5, 10);
        // With this flag one Reload moves a single round, so 3 in the clip and 4 in reserve become
        // 4 and 3 although the clip holds 5.
        shells->reloadOneAmmoAtATime = true;
        staff = Weapon("Staff", 2, 0, 0);
        // The staff has a clip and reserve of 0, so it can shoot because of this flag and not
        // because of its counts.
        staff->unlimitAmmo = true;
        MakeCatalog([&](GameInstance& g) {
            g.primaryWeapons = {rifle, shells};
            g.secondaryWeapons = {pistol};
            g.meleeWeapons = {staff};
        });
    }
    WeaponData* rifle = nullptr;
    WeaponData* pistol = nullptr;
    WeaponData* shells = nullptr;
    WeaponData* staff = nullptr;
};

// Each row runs one operation on a slot and compares the returned flag and both counts. A refused
// operation must also leave the counts as they were.
TEST_F(SlotTest, AmmunitionRules) {
    struct Case {
        const char* what;
        EquippedWeapon before;
        std::function<bool(EquippedWeapon&)> op;
        bool result;
        int32_t ammo;
        int32_t reserve;
    };
    // The inner lambda captures by value because it is called long after this one has returned; a
    // reference to id or n would dangle.
    const auto change = [](const char* id, int32_t n) {
        return [=](EquippedWeapon& s) { return s.ChangeWeaponId(id, n); };
    };
    // Reload has no result to check, so the wrapper returns true to fit the signature of op. The
    // result column means nothing in such rows.
    const auto reload = [](EquippedWeapon& s) {
        s.Reload();
        return true;
    };
    // Worked numbers: 100 rifle rounds split into 30 and 70; 70 + 50 stops at the limit of 90; a
    // reload from 5 takes 25 and leaves 90 - 25 = 65; a pistol clip of 4 takes one round and
    // leaves 2 of 3.
    const Case cases[] = {
        {"new weapon: clip first, the rest in reserve", Slot("", "", 0, 0), change("Rifle", 100), true, 30,
         70},
        {"same weapon adds to the reserve, capped", Slot("", "Rifle", 30, 70), change("Rifle", 50), true, 30,
         90},
        {"same weapon with a full reserve is refused", Slot("", "Rifle", 30, 90), change("Rifle", 50), false,
         30, 90},
        {"another weapon replaces the ammunition", Slot("", "Shells", 2, 8), change("Rifle", 10), true, 10,
         0},
        {"unknown id is refused", Slot("", "Rifle", 3, 4), change("Nope", 10), false, 3, 4},
        {"empty id is refused", Slot("", "Rifle", 3, 4), change("", 10), false, 3, 4},
        {"full reload from a large reserve", Slot("", "Rifle", 5, 90), reload, true, 30, 65},
        {"reserve smaller than a clip", Slot("", "Rifle", 5, 10), reload, true, 15, 0},
        {"leftover of a near-full clip stays", Slot("", "Pistol", 4, 3), reload, true, 5, 2},
        {"one at a time", Slot("", "Shells", 3, 4), reload, true, 4, 3},
        {"reload without a record", Slot("", "", 3, 4), reload, true, 3, 4},
        {"spend from the clip", Slot("", "Rifle", 3, 0),
         [](EquippedWeapon& s) {
             s.DecreaseAmmo(1);
             return true;
         },
         true, 2, 0},
        {"a short clip is left alone", Slot("", "Rifle", 1, 0),
         [](EquippedWeapon& s) {
             // The amount is taken whole or not at all: one round cannot pay for two, so the clip
             // stays at 1 and does not drop to 0 or below.
             s.DecreaseAmmo(2);
             return true;
         },
         true, 1, 0},
        {"unlimited never spends", Slot("", "Staff", 0, 0),
         [](EquippedWeapon& s) {
             s.DecreaseAmmo(1);
             return true;
         },
         true, 0, 0},
        {"add reserve, capped", Slot("", "Rifle", 0, 80),
         [](EquippedWeapon& s) { return s.AddReserveAmmo(30); }, true, 0, 90},
        {"add to a full reserve", Slot("", "Rifle", 0, 90),
         [](EquippedWeapon& s) { return s.AddReserveAmmo(1); }, false, 0, 90},
        {"add without a record", Slot("", "", 0, 0), [](EquippedWeapon& s) { return s.AddReserveAmmo(1); },
         false, 0, 0},
        {"max ammo", Slot("", "Rifle", 0, 0),
         [](EquippedWeapon& s) {
             s.SetMaxAmmo();
             return true;
         },
         true, 30, 90},
    };
    for (const Case& c : cases) {
        // The operation changes the slot, so it works on a copy and the table stays constant.
        EquippedWeapon slot = c.before;
        EXPECT_EQ(c.op(slot), c.result) << c.what;
        EXPECT_EQ(slot.currentAmmo, c.ammo) << c.what;
        EXPECT_EQ(slot.currentReserveAmmo, c.reserve) << c.what;
    }
}

// Shooting needs a known record and either a round in the clip or the unlimited flag. Reloading
// needs room in the clip and something in reserve, and an unlimited weapon refuses it even with 5
// in reserve.
TEST_F(SlotTest, ShootReloadAndEmpty) {
    EXPECT_TRUE(Slot("", "Rifle", 1, 0).CanShoot());
    EXPECT_FALSE(Slot("", "Rifle", 0, 5).CanShoot());
    EXPECT_TRUE(Slot("", "Staff", 0, 0).CanShoot()) << "unlimited";
    EXPECT_FALSE(Slot("", "Nope", 9, 9).CanShoot()) << "no record";
    EXPECT_TRUE(Slot("", "Rifle", 29, 1).CanReload());
    EXPECT_FALSE(Slot("", "Rifle", 30, 1).CanReload()) << "full clip";
    EXPECT_FALSE(Slot("", "Rifle", 0, 0).CanReload()) << "empty reserve";
    EXPECT_FALSE(Slot("", "Staff", 0, 5).CanReload()) << "unlimited";
    EXPECT_TRUE(EquippedWeapon::Empty.IsEmpty());
    EXPECT_FALSE(Slot("", "", 1, 0).IsEmpty()) << "counts matter";
    EXPECT_FALSE(Slot("Rifle", "", 0, 0).IsEmpty());
}

TEST_F(SlotTest, CacheFollowsTheId) {
    EquippedWeapon slot = Slot("", "Rifle", 0, 0);
    EXPECT_EQ(slot.GetWeaponData(), rifle);
    // Writing the field directly bypasses ChangeWeaponId, so GetWeaponData itself has to notice
    // that the id no longer matches the record found before.
    slot.weaponId = "Pistol";
    EXPECT_EQ(slot.GetWeaponData(), pistol) << "no stale record after the id changes";
    ASSERT_TRUE(slot.ChangeWeaponId("Rifle", 0));
    EXPECT_EQ(slot.GetWeaponData(), rifle);
}

TEST_F(SlotTest, WireFormOfASlotAndTheList) {
    CharacterEntity* c = SceneObject::Create("c")->AddComponent<CharacterEntity>();
    c->equippedWeapons.Add(Slot("Rifle", "Pistol", -1, 300));
    c->equippedWeapons.Add(EquippedWeapon::Empty);
    NetWriter w;
    c->equippedWeapons.Write(w);
    // The list starts with its count in two bytes, low byte first. Each slot follows as two
    // length-prefixed strings and two packed numbers: -1 is 251 and four 0xFF bytes, and 300 is
    // 241, 60, since 240 + 60 = 300. The last four zeros are the empty slot.
    const std::vector<uint8_t> expected = {2,   0,   5,   'R',  'i',  'f',  'l',  'e', 6,  'P', 'i', 's', 't',
                                           'o', 'l', 251, 0xFF, 0xFF, 0xFF, 0xFF, 241, 60, 0,   0,   0,   0};
    const auto bytes = w.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    CharacterEntity* mirror = SceneObject::Create("m")->AddComponent<CharacterEntity>();
    // An entry that is not in the incoming bytes shows whether reading replaces the list or
    // appends to it; appending would give three slots.
    mirror->equippedWeapons.Add(Slot("x", "x", 1, 1));
    NetReader r(expected);
    mirror->equippedWeapons.Read(r, false);
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(mirror->equippedWeapons.Count(), 2u) << "reading replaces the list";
    EXPECT_EQ(mirror->equippedWeapons[0], Slot("Rifle", "Pistol", -1, 300));
    EXPECT_EQ(mirror->equippedWeapons[0].GetWeaponData(), pistol)
        << "a read slot finds its record on first use";
    EXPECT_TRUE(mirror->equippedWeapons[1].IsEmpty());

    // Ten bytes end just after the P of the second string, so the count and first id read well
    // before the failure. The list must therefore not be altered until the whole of it has been
    // read.
    NetReader cut(std::span<const uint8_t>(expected.data(), 10));
    mirror->equippedWeapons.Read(cut, false);
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(mirror->equippedWeapons.Count(), 2u) << "a truncated list changes nothing";
}

// ---- the character's slot operations, on a server ----

class CharacterSlotTest : public SlotTest {
protected:
    void SetUp() override {
        SlotTest::SetUp();
        MakeGameplay();
        server = StartServer();
        // The text names the pistol first and ends with an unknown id, so neither the order of the
        // names nor a bad entry may decide the slots.
        character =
            SpawnCharacter(*server, [](CharacterEntity& c) { c.selectWeapons.Store("Pistol|Rifle|Nope"); });
    }
    const EquippedWeapon& At(int i) const { return character->equippedWeapons[static_cast<size_t>(i)]; }
    NetManager* server = nullptr;
    CharacterEntity* character = nullptr;
};

// Slots are filled by the equip position of each weapon, not by its place in the text, and the
// default is the lowest position filled: 0 for the rifle, although the pistol is named first.
TEST_F(CharacterSlotTest, LoadoutFillsSlotsByPositionAndSelectsTheLowest) {
    EXPECT_EQ(At(0), Slot("Rifle", "Rifle", 30, 90));
    EXPECT_EQ(At(1), Slot("Pistol", "Pistol", 5, 10));
    EXPECT_TRUE(At(2).IsEmpty());
    EXPECT_EQ(character->defaultWeaponIndex, 0);
    EXPECT_EQ(character->selectWeaponIndex.Get(), 0);

    character->SetSelectWeapons("Rifle|Shells");
    EXPECT_EQ(At(0), Slot("Shells", "Shells", 5, 10)) << "the later weapon of a position wins";
    EXPECT_EQ(At(1), Slot("Pistol", "Pistol", 5, 10)) << "positions the loadout does not name keep theirs";
    character->SetSelectWeapons("Nope");
    EXPECT_EQ(character->defaultWeaponIndex, 0) << "no known id keeps the previous default";
}

TEST_F(CharacterSlotTest, PickupsChangeSlotsOrRefuse) {
    EXPECT_FALSE(character->ServerChangeSelectWeapon(nullptr, 10));
    WeaponData* far = Weapon("Far", 12);
    EXPECT_FALSE(character->ServerChangeSelectWeapon(far, 10)) << "equip position outside the slots";
    // Seven rounds fill the clip of 5 and leave 2 in reserve. The rifle's 30 and 90 are discarded,
    // while the first id still names the rifle.
    EXPECT_TRUE(character->ServerChangeSelectWeapon(shells, 7));
    EXPECT_EQ(At(0), Slot("Rifle", "Shells", 5, 2)) << "the loadout weapon stays remembered";
    // An unlimited weapon is accepted with no ammunition at all, and a slot that had no loadout
    // weapon keeps an empty first id.
    EXPECT_TRUE(character->ServerChangeSelectWeapon(staff, 0));
    EXPECT_EQ(At(2), Slot("", "Staff", 0, 0));

    // The ammunition pickup fills the held weapon by one clip, whatever it names.
    EXPECT_TRUE(character->ServerFillWeaponAmmo(rifle, 99));
    // The held weapon is the shells in slot 0, with a clip of 5: the reserve goes from 2 to 7,
    // then 12 is cut to 10. The rifle and the 99 passed in have no effect.
    EXPECT_EQ(At(0).currentReserveAmmo, 7);
    EXPECT_TRUE(character->ServerFillWeaponAmmo(nullptr, 0));
    EXPECT_EQ(At(0).currentReserveAmmo, 10) << "capped";
    EXPECT_FALSE(character->ServerFillWeaponAmmo(nullptr, 0)) << "reserve full";
    character->SetSelectWeaponIndex(-1);
    EXPECT_FALSE(character->ServerFillWeaponAmmo(rifle, 10)) << "no weapon held";
}

}  // namespace
}  // namespace arena::testing
