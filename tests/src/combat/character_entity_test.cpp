/*
 * Checks a character's networked state at three levels: the exact bytes it writes and reads, the
 * rules its setters and totals keep on a server, and the texts and models that follow from the
 * state. The byte tests use characters outside a server and write the fields directly, because the
 * setters do nothing there. The other fixtures build on each other: one starts a server with a
 * small catalog and spawns `character`, and the model fixture adds templates to the catalog's
 * records through a hook that runs before that spawn. Overhead texts are compared after a stepped
 * frame, models right after the setter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/combat/character_model.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns the block as a vector of its own, because the writer ends with this function.
// WriteState's own result, whether there was something to send, goes out through `changed` when
// the caller passes it.
Bytes Written(CharacterEntity& c, bool initial, bool* changed = nullptr) {
    NetWriter w;
    const bool result = c.WriteState(w, initial);
    if (changed) *changed = result;
    const auto bytes = w.Bytes();
    return {bytes.begin(), bytes.end()};
}

// Creates a character that was never spawned on a server. Its slot list starts empty and its
// attack id is 0, which the initial block below relies on.
CharacterEntity* Standalone(const char* name = "standalone") {
    return SceneObject::Create(name)->AddComponent<CharacterEntity>();
}

TEST_F(CombatTest, InitialStateIsEveryFieldInOrderWithoutMask) {
    CharacterEntity* c = Standalone();
    c->playerName = "Al";
    c->hp = 100;
    c->selectHead = "H";
    c->extra = "x";
    c->equippedWeapons.Add(Slot("A", "B", 3, 200));
    // clang-format off
    Bytes expected = {
        2, 'A', 'l', 0, 0, 0, 0,   // base: name, score, kills, assists, deaths
        100, 0, 0, 1, 0, 0,        // hp, armor, exp, level 1, statPoint, watchAdsCount
        0, 1, 'H', 0,              // selectCharacter, selectHead, selectWeapons
        251, 0xFF, 0xFF, 0xFF, 0xFF,  // selectWeaponIndex -1: its 32-bit pattern, packed
        0, 0,                      // isInvincible, attackingActionId (0 before the server start)
    };
    // clang-format on
    expected.insert(expected.end(), 3 + 8 * 4, 0);  // addStats: three packed zeros, eight f32 zeros
    // A string is its length and then its characters, so "x" is 1, 'x'. The slot count is two
    // bytes with the low one first, and 3 and 200 each fit into a single packed byte.
    const Bytes tail = {1, 'x', /* one slot: u16 count, ids, 3, 200 */ 1, 0, 1, 'A', 1, 'B', 3, 200};
    expected.insert(expected.end(), tail.begin(), tail.end());
    bool changed = false;
    EXPECT_EQ(Written(*c, true, &changed), expected);
    EXPECT_TRUE(changed);

    CharacterEntity* mirror = Standalone("mirror");
    NetReader r(expected);
    mirror->ReadState(r, true);
    ASSERT_TRUE(r.Ok());
    // Nothing may be left over: the reader has to take exactly the bytes the writer made, or
    // whatever follows this block in a message would be read from the wrong place.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(mirror->selectWeaponIndex.Get(), -1) << "-1 survives the trip";
    EXPECT_EQ(mirror->selectHead.Get(), "H");
    ASSERT_EQ(mirror->equippedWeapons.Count(), 1u);
    EXPECT_EQ(mirror->equippedWeapons[0], (Slot("A", "B", 3, 200)));
    EXPECT_EQ(mirror->headData, nullptr) << "the initial block stores plainly, no hook";
}

TEST_F(CombatTest, DeltaBlockHasOneMaskBeforeTheChangedEntriesInOrder) {
    CharacterEntity* c = Standalone();
    c->ClearDirtyBits();
    c->dieCount = 2;
    bool changed = false;
    // The death count is the fifth base field, so its bit is 0x10. The same mask is written twice,
    // once before the base entries and once before this class's own; the second has no entry after
    // it here.
    EXPECT_EQ(Written(*c, false, &changed), (Bytes{0x10, 2, 0x10}))
        << "base mask and entry, then this class's mask with no entries";
    EXPECT_TRUE(changed) << "the base part changed";

    // Writing does not clear the mask. Without this call the death count would still be marked and
    // would be sent again.
    c->ClearDirtyBits();
    EXPECT_EQ(Written(*c, false, &changed), (Bytes{0, 0}));
    EXPECT_FALSE(changed);

    c->ClearDirtyBits();
    // Set in an order that differs from the one written. The entries follow the bits: hp (0x20,
    // the first after the five base fields), then the attack id (0x10000), then extra (0x40000). A
    // reader has just the mask to go by, so this order must be the same on both sides.
    c->attackingActionId = -1;
    c->hp = 5;
    c->extra = "e";
    const uint32_t mask = 0x20 | 0x10000 | 0x40000;  // 0x50020: 250 and three little-endian bytes
    EXPECT_EQ(Written(*c, false, &changed),
              (Bytes{250, 0x20, 0x00, 0x05, 250, 0x20, 0x00, 0x05, 5, 251, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'e'}));
    EXPECT_EQ(c->DirtyBits(), mask);
    EXPECT_TRUE(changed);
}

// ---- on a server ----

class ServerCharacterTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        gun = Weapon("Gun", 0);
        // The 20 extra hit points make the current weapon visible in the totals: 120 with the gun
        // in hand and 100 without it.
        gun->stats.addMaxHp = 20;
        knife = Weapon("Knife", 2);
        bodyRecord = Item<CharacterData>("Body");
        headRecord = Item<HeadData>("Head");
        MakeCatalog([&](GameInstance& g) {
            g.primaryWeapons = {gun};
            g.meleeWeapons = {knife};
            g.characters = {bodyRecord};
            g.heads = {headRecord};
        });
        gameplay = MakeGameplay();
        // Called before the server starts and the character is spawned, so an override can still
        // fill in the records. The catalog holds pointers to these same records, and changes made
        // here show there.
        AddModels();
        server = StartServer();
        character = SpawnCharacter(*server);
    }
    /// Model templates for the records, before the first character exists.
    virtual void AddModels() {}

    WeaponData* gun = nullptr;
    WeaponData* knife = nullptr;
    CharacterData* bodyRecord = nullptr;
    HeadData* headRecord = nullptr;
    GameplayManager* gameplay = nullptr;
    NetManager* server = nullptr;
    CharacterEntity* character = nullptr;
};

TEST_F(ServerCharacterTest, ServerStartAddsTenEmptySlotsAndClearsTheAttack) {
    ASSERT_EQ(character->equippedWeapons.Count(), 10u);
    for (const EquippedWeapon& slot : character->equippedWeapons) EXPECT_TRUE(slot.IsEmpty());
    EXPECT_EQ(character->attackingActionId.Get(), -1);
}

TEST_F(ServerCharacterTest, SettersClampToTheirRange) {
    // The rows run on one character, one after the other, and each result depends on the value
    // written and not on the one before. Without a weapon or added stats both totals are 100, so
    // 500 is stored as 100 and -5 as 0.
    struct Case {
        const char* what;
        bool isHp;
        int32_t value;
        int32_t stored;
    };
    const Case cases[] = {
        {"hp below zero", true, -5, 0},
        {"hp above total", true, 500, 100},
        {"hp inside", true, 42, 42},
        {"armor below zero", false, -1, 0},
        {"armor above total", false, 101, 100},
        {"armor at total", false, 100, 100},
    };
    for (const Case& c : cases) {
        c.isHp ? character->SetHp(c.value) : character->SetArmor(c.value);
        EXPECT_EQ(c.isHp ? character->Hp() : character->Armor(), c.stored) << c.what;
    }
}

TEST_F(ServerCharacterTest, FirstFallToZeroLatchesDeathOnce) {
    character->SetHp(50);
    // The latch and the time are reset by hand so that what is seen below can come only from the
    // next fall. -1 marks a time that has not been written.
    character->LifeState().isDead = false;
    character->LifeState().deathTime = -1;
    character->SetHp(-5);
    EXPECT_TRUE(character->LifeState().isDead);
    EXPECT_GE(character->LifeState().deathTime, 0.0f);
    // Marked once more, and then 0 is written over 0. If each write of zero counted as a death,
    // the time would be replaced here and the moment of the real one lost.
    character->LifeState().deathTime = -1;
    character->SetHp(0);
    EXPECT_EQ(character->LifeState().deathTime, -1.0f) << "a second fall records nothing";
    EXPECT_EQ(character->Hp(), 0);
}

TEST_F(ServerCharacterTest, SettersDoNothingOffTheServer) {
    CharacterEntity* loose = Standalone();
    loose->SetHp(10);
    loose->SetArmor(10);
    // On a server, 1000 points would buy levels, so the check that the level is still 1 shows that
    // the whole operation was skipped and not just the stored number.
    loose->SetExp(1000);
    EXPECT_EQ(loose->Hp(), 0);
    EXPECT_EQ(loose->Armor(), 0);
    EXPECT_EQ(loose->Exp(), 0);
    EXPECT_EQ(loose->level.Get(), 1);
}

TEST_F(ServerCharacterTest, ExperienceBuysLevelsAndKeepsTheRest) {
    gameplay->addingStatPoint = 2;
    // 20 (level 1) + GetExp(2) + GetExp(3), plus 5 left over.
    const int32_t three = gameplay->GetExp(1) + gameplay->GetExp(2) + gameplay->GetExp(3);
    // One write can buy several levels. The cost of each is taken off in turn, from level 1 to 4,
    // which leaves 5, and the three levels give 3 x 2 = 6 stat points.
    character->SetExp(three + 5);
    EXPECT_EQ(character->level.Get(), 4);
    EXPECT_EQ(character->statPoint.Get(), 6);
    EXPECT_EQ(character->Exp(), 5);

    // The cap is set to the level already reached, so the huge amount buys nothing and is stored
    // whole. 1 << 30 still fits into 32 signed bits; one more shift would not.
    gameplay->maxLevel = 4;
    character->SetExp(1 << 30);
    EXPECT_EQ(character->level.Get(), 4) << "no level past the cap";
    EXPECT_EQ(character->Exp(), 1 << 30) << "experience keeps growing at the cap";
}

TEST_F(ServerCharacterTest, OverheadTextsFollowHitPointsTheirTotalAndLevel) {
    auto text = [](const char* name) { return World::Get().CreateObject(name)->AddComponent<Text>(); };
    Text* hp = text("hp");
    Text* level = text("level");
    character->hpText.Reset(hp);
    character->levelText.Reset(level);
    character->SetHp(40);
    auto frame = [] { FrameLoop::StepFrames(1, 0.02f); };
    frame();
    const std::string total = std::to_string(character->TotalHp());
    EXPECT_EQ(hp->GetText(), "40/" + total);
    EXPECT_EQ(level->GetText(), "1");

    character->SetHp(39);
    character->SetExp(gameplay->GetExp(1) + gameplay->GetExp(2));
    frame();
    EXPECT_EQ(hp->GetText(), "39/" + total);
    EXPECT_EQ(level->GetText(), "3");

    // Neither the hit points nor the level changes here. The total goes up by 7, and a text
    // refreshed just when the hit points change would keep showing the old one.
    CharacterStats more;
    more.addMaxHp = 7;
    character->addStats = more;  // the total alone changes
    frame();
    EXPECT_EQ(hp->GetText(), "39/" + std::to_string(character->TotalHp()));
    // Makes sure that the total did change; otherwise the check above would pass without showing
    // anything.
    ASSERT_NE(std::to_string(character->TotalHp()), total);

    Text* other = text("other");  // a new text shows the same values at once
    character->hpText.Reset(other);
    frame();
    EXPECT_EQ(other->GetText(), hp->GetText());
}

TEST_F(ServerCharacterTest, OverheadBarHidesAtZeroFillsByItsShareAndGroupsTheLevel) {
    SceneObject* bar = World::Get().CreateObject("HpBar");
    auto* fill = World::Get().CreateObject("HpFill")->AddComponent<Image>();
    Text* hp = World::Get().CreateObject("HpText")->AddComponent<Text>();
    Text* level = World::Get().CreateObject("LevelText")->AddComponent<Text>();
    character->hpBarContainer.Reset(&bar->GetTransform());
    character->hpFillImage.Reset(fill);
    character->hpText.Reset(hp);
    character->levelText.Reset(level);
    CharacterStats more;
    more.addMaxHp = 20;  // 120 in all
    character->addStats = more;
    struct Case {
        int32_t hp;
        int32_t level;
        bool barShown;
        float fill;
        const char* hpText;
        const char* levelText;
    };
    // The level is grouped from 1,000 on, so 999 and 1000 are the two sides of that edge. At 0 hit
    // points the bar is hidden, yet the fill and the texts are still brought up to date.
    const Case cases[] = {
        {60, 1, true, 0.5f, "60/120", "1"},
        {120, 999, true, 1.0f, "120/120", "999"},
        {1, 1000, true, 1.0f / 120, "1/120", "1,000"},
        {0, 1000, false, 0.0f, "0/120", "1,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hp << " hp at level " << c.level);
        character->SetHp(c.hp);
        // Written directly and not earned through experience, so a level of 1000 needs no points
        // and leaves the other fields alone.
        character->level = c.level;
        FrameLoop::StepFrames(1, 0.02f);
        EXPECT_EQ(bar->ActiveSelf(), c.barShown);
        EXPECT_FLOAT_EQ(fill->FillAmount(), c.fill);
        EXPECT_EQ(hp->GetText(), c.hpText);
        EXPECT_EQ(level->GetText(), c.levelText);
    }
}

TEST_F(ServerCharacterTest, TotalsAddTheStatsAndCapTheThreeRates) {
    struct Case {
        const char* what;
        float itemRate;
        float expected;
    };
    // The base rate is 1: adding 1.5 gives 2.5, which is cut to 2, and adding -0.5 gives 0.5,
    // which stays.
    for (const Case& c : {Case{"capped", 1.5f, 2.0f}, Case{"lowered", -0.5f, 0.5f}}) {
        CharacterStats s;
        s.addWeaponDamageRate = c.itemRate;
        character->addStats = s;
        EXPECT_FLOAT_EQ(character->TotalWeaponDamageRate(), c.expected) << c.what;
    }
    CharacterStats s;
    // An addition of 5 is far past each limit: both reduction rates stop at 0.6, while the
    // experience rate is simply 1 + 5 = 6. The leech rate has no base, so the 0.25 added is the
    // whole of it.
    s.addReduceDamageRate = 5;
    s.addArmorReduceDamage = 5;
    s.addExpRate = 5;
    s.addDamageRateLeechHp = 0.25f;
    s.addMoveSpeed = -10;
    character->addStats = s;
    EXPECT_FLOAT_EQ(character->TotalReduceDamageRate(), 0.6f);
    EXPECT_FLOAT_EQ(character->TotalArmorReduceDamage(), 0.6f);
    EXPECT_FLOAT_EQ(character->TotalExpRate(), 6.0f) << "no cap";
    EXPECT_FLOAT_EQ(character->TotalDamageRateLeechHp(), 0.25f) << "no base";
    EXPECT_EQ(character->TotalMoveSpeed(), 20);
    EXPECT_EQ(character->RewardExp(), 8);
    EXPECT_EQ(character->KillScore(), 10);
}

TEST_F(ServerCharacterTest, TotalsFollowTheCurrentWeaponWithoutReclampingHp) {
    // The weapons go to the slots of their equip positions, gun in 0 and knife in 2, so slot 1
    // stays empty between them.
    character->SetSelectWeapons("Gun|Knife");
    EXPECT_EQ(character->selectWeaponIndex.Get(), 0) << "the lowest equip position";
    EXPECT_EQ(character->TotalHp(), 120);
    character->SetHp(120);
    character->SetSelectWeaponIndex(2);
    EXPECT_EQ(character->TotalHp(), 100) << "only the current weapon counts";
    EXPECT_EQ(character->Hp(), 120) << "hp is clamped on its next write only";
    // Index 7 is one of the ten slots but holds nothing, while -1 is no slot at all. Both must be
    // accepted, and the second gives no weapon data and the bare total.
    character->SetSelectWeaponIndex(7);
    EXPECT_TRUE(character->CurrentEquippedWeapon().IsEmpty());
    character->SetSelectWeaponIndex(-1);
    EXPECT_EQ(character->GetWeaponData(), nullptr);
    EXPECT_EQ(character->TotalHp(), 100);
}

TEST_F(ServerCharacterTest, ServerOnlyOperationsWarnOffTheServer) {
    CharacterEntity* loose = Standalone();
    // Off the server these calls return false and name themselves in a warning, so a call made on
    // the wrong side shows up in the log.
    LogCapture log;
    EXPECT_FALSE(loose->ServerChangeSelectWeapon(gun, 10));
    EXPECT_FALSE(loose->ServerFillWeaponAmmo(gun, 10));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "'CharacterEntity::ServerChangeSelectWeapon' called when the server"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'CharacterEntity::ServerFillWeaponAmmo'"));
}

// ---- model and overhead ----

class ModelTest : public ServerCharacterTest {
protected:
    // Each model gets one renderer, so counting renderers counts the pieces a character is built
    // from.
    static TemplateRef<SceneObject> Model(const char* name) {
        SceneObject* o = World::Get().CreateTemplate(name);
        o->AddComponent<MeshRenderer>();
        return TemplateRef<SceneObject>(o, name);
    }
    void AddModels() override {
        TemplateRef<SceneObject> body = Model("BodyModel");
        auto* model = body->AddComponent<CharacterModel>();
        // The weapon model needs a place on the body to hang from. The hand is a child of the body
        // template, so each body made from it has a hand of its own.
        SceneObject* hand = World::Get().CreateObject("hand", &body->GetTransform());
        model->rightHandContainer.Reset(&hand->GetTransform());
        bodyRecord->modelObject = body;
        headRecord->modelObject = Model("HeadModel");
        gun->rightHandObject = Model("GunModel");
        knife->rightHandObject = Model("KnifeModel");
    }
    std::vector<MeshRenderer*> Renderers() const {
        return character->characterModel->Object().GetComponentsInChildren<MeshRenderer>(true);
    }
};

TEST_F(ModelTest, EachChangeRebuildsAndHidingIsKept) {
    character->SetSelectHead("Head");
    EXPECT_EQ(character->headData, headRecord);
    EXPECT_EQ(character->characterModel.Get(), nullptr) << "a head before any body is only recorded";
    // Head and weapons are chosen before the body. There is no model to change yet, and the body
    // built next has to pick up both choices from the character's state.
    character->SetSelectWeapons("Gun|Knife");
    character->SetSelectCharacter("Body");
    CharacterModel* first = character->characterModel.Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->HeadModel(), nullptr) << "the body is built with the current head";
    ASSERT_EQ(first->WeaponModels().size(), 1u) << "and the current weapon";
    EXPECT_EQ(first->WeaponModels()[0]->Name(), "GunModel");

    character->SetIsHidding(true);
    for (MeshRenderer* r : Renderers()) EXPECT_FALSE(r->Enabled());

    // Changing the weapon replaces just the weapon model: `first` is still the body, with one
    // weapon on it, and the gun is gone.
    character->SetSelectWeaponIndex(2);
    ASSERT_EQ(first->WeaponModels().size(), 1u);
    EXPECT_EQ(first->WeaponModels()[0]->Name(), "KnifeModel");
    // Deselecting the body and choosing it again makes a new one while the character is hidden.
    // Its renderers did not exist when hiding was switched on, so the rebuild has to apply the
    // hidden state itself.
    character->SetSelectCharacter("");
    character->SetSelectCharacter("Body");
    ASSERT_NE(character->characterModel.Get(), first) << "a new body model";
    const auto renderers = Renderers();
    EXPECT_EQ(renderers.size(), 3u) << "body, head and knife";
    for (MeshRenderer* r : renderers) EXPECT_FALSE(r->Enabled()) << "hidden across the rebuild";

    character->SetIsHidding(false);
    for (MeshRenderer* r : Renderers()) EXPECT_TRUE(r->Enabled());
}

}  // namespace
}  // namespace arena::testing
