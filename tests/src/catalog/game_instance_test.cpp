// The game catalog: item maps and available lists, the profile repair, the duplicate-id authoring
// error, the character layer and the spawnable templates.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/catalog/game_instance.h"
#include "src/core/static_reset.h"
#include "src/data/player_save.h"
#include "tests/src/match/match_doubles.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

using WeaponMap = PlayerSave::WeaponMap;

// The fixture owns the assets of a test, while the catalog's lists take plain pointers to them, so
// an asset outlives a ResetEngine in mid-test and can be given to the next catalog. The name
// doubles as the id that lookups and Ids see.
class CatalogTest : public EngineTest {
protected:
    template <typename T>
    T* Item(const std::string& name) {
        auto item = std::make_unique<T>();
        item->SetName(name);
        T* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }
    WeaponData* Weapon(const std::string& name, int32_t position) {
        WeaponData* w = Item<WeaponData>(name);
        w->equipPosition = position;
        return w;
    }
    /// A catalog whose fields `configure` sets before it is created, as a loaded scene does.
    GameInstance* MakeCatalog(const std::function<void(GameInstance&)>& configure) {
        SceneObject* object = SceneObject::Create("catalog");
        // The component must be added while the object is inactive, so that its set-up waits for
        // SetActive(true) and sees the fields configure has filled. The tests read the results
        // straight after this helper returns, without stepping a frame.
        object->SetActive(false);
        auto* catalog = object->AddComponent<GameInstance>();
        configure(*catalog);
        object->SetActive(true);
        return catalog;
    }
    // Keeps the order of the list, so comparisons with the result check order as well as content.
    static std::vector<std::string> Ids(const auto& list) {
        std::vector<std::string> ids;
        for (const auto* item : list) ids.push_back(item->GetId());
        return ids;
    }

    std::vector<std::unique_ptr<DataAsset>> items;
};

TEST_F(CatalogTest, IndexesItemsAndListsWhatIsAvailable) {
    HeadData* h1 = Item<HeadData>("H1");
    CharacterData* c1 = Item<CharacterData>("C1");
    WeaponData* a = Weapon("A", 0);
    WeaponData* b = Weapon("B", 1);
    WeaponData* k = Weapon("K", 2);
    // Both entries carry 0 in their first field, and the expected size of 1 below shows that they
    // end up as a single entry of AttackAnimations.
    a->attackAnimations = {{0, 0.2f, 0.1f, 1}, {0, 0.5f, 0.1f, 1}};
    GameInstance* catalog = MakeCatalog([&](GameInstance& g) {
        // The null entries here and in primaryWeapons must be skipped, so H1 gets available index
        // 0 rather than 1.
        g.heads = {nullptr, h1};
        g.characters = {c1};
        g.primaryWeapons = {a, nullptr};
        g.secondaryWeapons = {b};
        g.meleeWeapons = {k};
    });
    EXPECT_EQ(GameInstance::Singleton(), catalog);
    EXPECT_EQ(GameInstance::GetHead("H1"), h1);
    EXPECT_EQ(GameInstance::GetWeapon("K"), k) << "one map over the three groups";
    for (const char* missing : {"", "Nope", "h1"})
        EXPECT_EQ(GameInstance::GetWeapon(missing), nullptr) << missing;
    EXPECT_EQ(Ids(GameInstance::AvailableHeads()), std::vector<std::string>{"H1"});
    EXPECT_EQ(Ids(GameInstance::AvailableWeapons()), (std::vector<std::string>{"A", "B", "K"}));
    EXPECT_EQ(a->AttackAnimations.Size(), 1u) << "animations set up once per weapon";

    EXPECT_EQ(GameInstance::GetAvailableWeapon(1), b);
    // With three weapons the valid indexes are 0 to 2, so -1 and 3 lie just outside on either side
    // and both answer A.
    EXPECT_EQ(GameInstance::GetAvailableWeapon(-1), a) << "a stale index falls back to the first";
    EXPECT_EQ(GameInstance::GetAvailableWeapon(3), a);
    EXPECT_EQ(GameInstance::GetAvailableCharacter(0), c1);
    EXPECT_EQ(GameInstance::WeaponList().size(), 3u);
    EXPECT_EQ(GameInstance::HeadIds(), std::vector<std::string>{"H1"});
}

// With empty lists the fallback to the first item has nothing to fall back to, so an index lookup
// must answer null.
TEST_F(CatalogTest, EmptyCatalogAnswersNone) {
    MakeCatalog([](GameInstance&) {});
    EXPECT_EQ(GameInstance::GetAvailableWeapon(-1), nullptr);
    EXPECT_EQ(GameInstance::GetAvailableHead(0), nullptr);
    EXPECT_EQ(GameInstance::GetCharacter("C1"), nullptr);
}

// One row of the repair table: what is stored before the start and what must be stored after it.
// The weapon maps go from equip position to index in the available weapons, so {2, 3} means that
// position 2 holds the weapon at index 3.
struct ProfileCase {
    const char* what;
    int32_t head, character, level, exp;
    std::optional<WeaponMap> weapons;  ///< none: nothing stored
    int32_t wantHead, wantCharacter, wantLevel, wantExp;
    WeaponMap wantWeapons;
};

// Runs the repair over stored profiles and reads the result back through PlayerSave. In the last
// row index 9 is dropped because there are four weapons, C at index 2 takes position 0, A at index
// 0 loses because that position is taken, and B at index 1 moves from key 2 to its own position 1.
TEST_F(CatalogTest, ValidatePlayerSaveRepairsTheProfile) {
    // Available weapons: A (position 0), B (1), C (0), D (2) at indexes 0-3.
    const ProfileCase cases[] = {
        {"fresh profile: first weapon of each position",
         0,
         0,
         1,
         0,
         std::nullopt,
         0,
         0,
         1,
         0,
         {{0, 0}, {1, 1}, {2, 3}}},
        {"head index equal to the count", 2, 1, 3, 10, WeaponMap{{0, 2}}, 0, 1, 3, 10, {{0, 2}}},
        {"negative indexes, level and exp", -1, -4, 0, -3, WeaponMap{{1, 1}}, 0, 0, 1, 0, {{1, 1}}},
        {"position recomputed from the weapon", 0, 0, 1, 0, WeaponMap{{0, 3}}, 0, 0, 1, 0, {{2, 3}}},
        {"out of range dropped, first of a position wins",
         1,
         0,
         2,
         0,
         WeaponMap{{5, 9}, {0, 2}, {1, 0}, {2, 1}},
         1,
         0,
         2,
         0,
         {{0, 2}, {1, 1}}},
    };
    HeadData* h1 = Item<HeadData>("H1");
    HeadData* h2 = Item<HeadData>("H2");
    CharacterData* c1 = Item<CharacterData>("C1");
    CharacterData* c2 = Item<CharacterData>("C2");
    std::vector<WeaponData*> primary{Weapon("A", 0), Weapon("B", 1), Weapon("C", 0)};
    WeaponData* d = Weapon("D", 2);
    for (const ProfileCase& c : cases) {
        // The store outlives a row of the table, so without this a row that stores no weapons
        // could inherit the map left by an earlier one.
        PrefsStore::Default().DeleteAll();
        PlayerSave::SetHead(c.head);
        PlayerSave::SetCharacter(c.character);
        PlayerSave::SetLevel(c.level);
        PlayerSave::SetExp(c.exp);
        if (c.weapons) PlayerSave::SetWeapons(*c.weapons);
        // The reset also removes the catalog of the previous row; otherwise the new one would find
        // a singleton in place and destroy itself. The assets survive because the fixture owns
        // them.
        ResetEngine();  // a restart with the same stored profile
        MakeCatalog([&](GameInstance& g) {
            g.heads = {h1, h2};
            g.characters = {c1, c2};
            g.primaryWeapons = primary;
            g.meleeWeapons = {d};
        });
        EXPECT_EQ(PlayerSave::GetHead(), c.wantHead) << c.what;
        EXPECT_EQ(PlayerSave::GetCharacter(), c.wantCharacter) << c.what;
        EXPECT_EQ(PlayerSave::GetLevel(), c.wantLevel) << c.what;
        EXPECT_EQ(PlayerSave::GetExp(), c.wantExp) << c.what;
        EXPECT_EQ(PlayerSave::GetWeapons(), c.wantWeapons) << c.what;
    }
}

TEST_F(CatalogTest, ADuplicateIdStopsTheSetUp) {
    WeaponData* a = Weapon("A", 0);
    // With a single head, 7 is out of range and a repair would turn it into 0, so finding 7
    // afterwards proves that the set-up ended before the repair.
    PlayerSave::SetHead(7);
    LogCapture log;
    MakeCatalog([&](GameInstance& g) {
        g.heads = {Item<HeadData>("H1")};
        g.primaryWeapons = {a, Weapon("B", 1)};
        g.meleeWeapons = {a, Weapon("K", 2)};
    });
    EXPECT_TRUE(log.Contains(LogLevel::Error, "duplicate weapon id 'A'"));
    ASSERT_NE(GameInstance::GetWeapon("B"), nullptr) << "items before the duplicate are indexed";
    EXPECT_EQ(GameInstance::GetWeapon("K"), nullptr) << "items after the duplicate are left out";
    EXPECT_TRUE(GameInstance::AvailableWeapons().empty());
    // The heads list has a valid entry, yet this one is empty as well: the available lists are
    // filled after the indexing, which the duplicate cut short.
    EXPECT_TRUE(GameInstance::AvailableHeads().empty());
    EXPECT_EQ(PlayerSave::GetHead(), 7) << "the profile is not repaired";
}

TEST_F(CatalogTest, ASecondCatalogDestroysItselfAndLeavesTheMaps) {
    HeadData* h1 = Item<HeadData>("H1");
    GameInstance* first = MakeCatalog([&](GameInstance& g) { g.heads = {h1}; });
    MakeCatalog([&](GameInstance& g) { g.heads = {Item<HeadData>("H2")}; });
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(GameInstance::Singleton(), first);
    EXPECT_EQ(World::Get().FindAllOfType<GameInstance>().size(), 1u);
    EXPECT_EQ(Ids(GameInstance::AvailableHeads()), std::vector<std::string>{"H1"});
    EXPECT_EQ(GameInstance::GetHead("H2"), nullptr);
}

TEST_F(CatalogTest, CharactersOnTheirLayerIgnoreEachOther) {
    GameInstance* catalog = MakeCatalog([](GameInstance& g) { g.characterLayer = 9; });
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 9));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 0));
    EXPECT_EQ(catalog->CharacterLayerMask(), 1u << 9);

    ResetEngine();
    LogCapture log;
    // Layer 40 has no bit in a 32-bit mask, so the catalog reports it and answers the empty mask 0
    // instead of shifting by 40.
    GameInstance* broken = MakeCatalog([](GameInstance& g) { g.characterLayer = 40; });
    EXPECT_TRUE(log.Contains(LogLevel::Error, "character layer 40"));
    EXPECT_EQ(broken->CharacterLayerMask(), 0u);
}

TEST_F(CatalogTest, DamageEntitiesOnTheirLayerIgnoreEachOtherButNotCharacters) {
    MakeCatalog([](GameInstance& g) { g.damageEntityLayer = 12; });
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(12, 12));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(12, 8)) << "damage entities still hit characters";
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(12, 0)) << "and walls";

    ResetEngine();
    LogCapture log;
    MakeCatalog([](GameInstance& g) { g.damageEntityLayer = -1; });
    EXPECT_TRUE(log.Contains(LogLevel::Error, "damage entity layer -1"));
}

TEST_F(CatalogTest, CharacterTemplatesBecomeSpawnableAndPresetsFillTheBots) {
    // The manager must exist before the catalog is set up, since the set-up is what hands it the
    // two templates.
    auto* manager = SceneObject::Create("net")->AddComponent<NetManager>();
    SceneObject* player = World::Get().CreateTemplate("Player");
    player->AddComponent<NetIdentity>();
    player->AddComponent<TestScoredCharacter>();
    SceneObject* bot = World::Get().CreateTemplate("Bot");
    bot->AddComponent<NetIdentity>();
    bot->AddComponent<TestScoredCharacter>();
    auto* presets = Item<BotPresetList>("Presets");
    presets->bots = {BotData{"Alpha", 0, 0, {0}}};
    MakeCatalog([&](GameInstance& g) {
        // The reference takes the character component, but the manager gives back the object it
        // sits on, looked up by the hash of the name given here.
        g.characterTemplate = TemplateRef<BaseNetworkGameCharacter>(
            player->GetComponent<TestScoredCharacter>(), "Player");
        g.botTemplate =
            TemplateRef<BaseNetworkGameCharacter>(bot->GetComponent<TestScoredCharacter>(), "Bot");
        g.botPresets = presets;
    });
    EXPECT_EQ(manager->FindTemplate(NetNameHash("Player")), player);
    EXPECT_EQ(manager->FindTemplate(NetNameHash("Bot")), bot);
    ASSERT_EQ(GameInstance::Singleton()->bots.size(), 1u);
    EXPECT_EQ(GameInstance::Singleton()->bots[0].name, "Alpha");
}

}  // namespace
}  // namespace arena::testing
