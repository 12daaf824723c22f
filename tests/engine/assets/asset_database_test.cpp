/*
 * Runs an asset database against fixture folders on disk: a set that loads without errors, a set
 * full of mistakes, and an empty or absent folder. A test loads one set and then checks assets,
 * templates and scenes through typed lookups, clones and the scene manager. Loading also makes the
 * scenes known to the static scene manager, so a scene can be loaded by name with no further step.
 * Errors inside scene objects show up only when a scene is checked or built, so the tests on the
 * broken set have a second stage after the load.
 */
#include "engine/assets/asset_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/engine/assets/test_asset_types.h"
#include "tests/support/engine_test.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

namespace fs = std::filesystem;

// The name may be a set that is broken; the caller decides what the load should return.
fs::path Fixture(const char* name) {
    return SourceDir() / "tests/fixtures/assets" / name;
}

// Starts every entry on its own indented row, so the result can follow straight after a failure
// message. An empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

template <typename T>
std::vector<std::string> NamesOf(const std::vector<T*>& assets) {
    // Keeps the order of the input, so a comparison checks the sequence as well as the membership.
    std::vector<std::string> out;
    for (T* a : assets) out.push_back(a->Name());
    return out;
}

class AssetDatabaseTest : public testing::EngineTest {
protected:
    void TearDown() override {
        // The database is emptied first, while whatever the base fixture set up still exists.
        db.Reset();
        EngineTest::TearDown();
    }
    // A fatal assertion inside a helper leaves only the helper, so the calling test body goes on
    // after a failed load.
    void LoadGood() { ASSERT_TRUE(db.Load(Fixture("good"))) << Lines(db.Errors()); }
    AssetDatabase db;
};

TEST_F(AssetDatabaseTest, GoodSetLoadsValuesAndReferencesAcrossFilesInAnyOrder) {
    LoadGood();
    auto* medkit = db.Find<TestItem>("Medkit");  // named by its file
    auto* rifle = db.Find<TestWeapon>("Rifle");
    auto* pistol = db.Find<TestWeapon>("Pistol");
    // The checks below dereference all three, so a missing asset ends the test here instead of
    // crashing it.
    ASSERT_TRUE(medkit && rifle && pistol);
    EXPECT_EQ(medkit->price, 25);
    EXPECT_FLOAT_EQ(medkit->weight, 0.5f);
    EXPECT_EQ(medkit->title, "Field medkit");
    EXPECT_EQ(medkit->levels, (std::vector<int>{1, 2, 3}));
    // The bonus is a nested record, filled member by member from an object inside the asset.
    EXPECT_EQ(medkit->bonus.count, 2);
    EXPECT_EQ(medkit->bonus.label, "heal");
    EXPECT_EQ(medkit->tint, Color::FromBytes(255, 128, 0));
    EXPECT_EQ(medkit->offset, (Vector3{0, 0.5f, -1}));
    EXPECT_EQ(rifle->tint, (Color{0.25f, 0.5f, 1, 1}));
    EXPECT_FLOAT_EQ(rifle->damage, 12.5f);

    // The two assets point at each other, so no reading order alone could fill both references; an
    // asset must exist before a reference to it can be set.
    EXPECT_EQ(medkit->upgrade, rifle) << "a reference into a later file";
    EXPECT_EQ(rifle->upgrade, medkit) << "a reference into an earlier file";
    // The set loaded without errors, so an asset with no upgrade is accepted and its pointer is
    // null.
    EXPECT_EQ(pistol->upgrade, nullptr);
    // The reference leads to the template object itself, and its name is the template id "Crate",
    // not the object's own name, which is "crate".
    EXPECT_EQ(medkit->pickup.Get(), db.FindTemplate("Crate"));
    EXPECT_EQ(medkit->pickup.Name(), "Crate");
    ASSERT_TRUE(rifle->projectile);
    EXPECT_EQ(rifle->projectile.Get(), db.FindTemplate<TestProjectile>("Bullet").Get());

    // File paths: letter case and extension may differ from the file on disk.
    EXPECT_EQ(medkit->icon.path, "Textures/Medkit");
    EXPECT_EQ(db.ResolveFile("Textures/Medkit"), Fixture("good") / "textures/medkit.png");
    EXPECT_EQ(db.ResolveFile("textures/medkit.png"), Fixture("good") / "textures/medkit.png");
    // This path leads back to an existing file, yet it gives no result: a path may not step out of
    // the loaded folder, even to come back in.
    EXPECT_FALSE(db.ResolveFile("../good/textures/medkit.png"));
    EXPECT_FALSE(db.ResolveFile("textures/other"));

    // Lookups go by type: a derived asset is found through its base, names repeat across roots.
    EXPECT_EQ(db.Find<TestItem>("Rifle"), rifle);
    // The other direction fails, since Medkit is a TestItem but not a TestWeapon.
    EXPECT_EQ(db.Find<TestWeapon>("Medkit"), nullptr);
    // TestRule and TestItem derive from DataAsset separately, so each can have its own "Rifle"
    // without a duplicate error.
    ASSERT_NE(db.Find<TestRule>("Rifle"), nullptr);
    EXPECT_EQ(db.Find<TestRule>("Rifle")->killLimit, 20);
    EXPECT_EQ(db.Find<TestItem>("Nothing"), nullptr);
    // Asking for the base type also returns the derived weapons; asking for TestWeapon below
    // leaves the plain item out.
    EXPECT_EQ(NamesOf(db.FindAll<TestItem>()), (std::vector<std::string>{"Medkit", "Rifle", "Pistol"}))
        << "file path order, then order within the file";
    EXPECT_EQ(NamesOf(db.FindAll<TestWeapon>()), (std::vector<std::string>{"Rifle", "Pistol"}));
    // The path is relative to the loaded folder, the same form that starts the error lines.
    EXPECT_EQ(db.FileOf(*pistol), "data/weapons.json");

    EXPECT_EQ(db.TemplateNames(), (std::vector<std::string>{"Bullet", "Crate", "Turret"}));
    EXPECT_EQ(db.SceneNames(), (std::vector<std::string>{"Arena"}));
    EXPECT_TRUE(db.HasScene("Arena"));
    EXPECT_TRUE(SceneManager::HasScene("Arena"));
}

// A template is a complete object tree on which OnCreate has not run; cloning makes a live copy
// and runs it. References to parts of the tree move to the copy's own parts, while references to
// assets and other templates still lead to the originals.
TEST_F(AssetDatabaseTest, TemplatesAreBuiltWithoutHooksAndClonesRepointInsideReferences) {
    LoadGood();
    auto* rifle = db.Find<TestWeapon>("Rifle");
    SceneObject* crate = db.FindTemplate("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->Name(), "crate") << "an authored name wins over the template id";
    EXPECT_EQ(crate->Tag(), "Pickup");
    EXPECT_EQ(crate->Layer(), 3);
    EXPECT_EQ(crate->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
    ASSERT_NE(crate->GetTransform().Find("lid"), nullptr);
    EXPECT_FALSE(crate->GetTransform().Find("lid")->Object().ActiveSelf());

    // The typed lookup gives the component on the template's root rather than the root object.
    auto bullet = db.FindTemplate<TestProjectile>("Bullet");
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->speed, 40);
    EXPECT_EQ(bullet->trail.Get(), &bullet->GetTransform().Find("trail")->Object());
    EXPECT_EQ(bullet->source, rifle);
    EXPECT_EQ(bullet->impact.Get(), crate) << "a template naming a later template";
    EXPECT_FALSE(db.FindTemplate<TestSpawner>("Bullet")) << "its root has no TestSpawner";

    SceneObject* turret = db.FindTemplate("Turret");
    ASSERT_NE(turret, nullptr);
    auto* spawner = turret->GetComponent<TestSpawner>();
    ASSERT_NE(spawner, nullptr);
    // The argument is a path of child names, so this finds the muzzle below the barrel.
    Transform* muzzle = turret->GetTransform().Find("barrel/muzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_TRUE(muzzle->Object().IsTemplate());
    EXPECT_EQ(spawner->creates, 0) << "templates get no hooks";
    EXPECT_EQ(spawner->muzzle.Get(), muzzle);

    // Cloning through a component copies the whole object with its children and returns the
    // matching component of the copy.
    auto* copy = World::Get().Clone(*spawner, {10, 0, 0}, Quaternion::Identity());
    EXPECT_EQ(copy->creates, 1);
    // The snapshot was taken inside OnCreate, so area 3 and the rifle prove that the fields were
    // copied before the hook ran.
    EXPECT_EQ(copy->areaAtCreate, 3);
    EXPECT_EQ(copy->weaponAtCreate, rifle);
    Transform* copyMuzzle = copy->GetTransform().Find("barrel/muzzle");
    EXPECT_EQ(copy->muzzle.Get(), copyMuzzle);
    EXPECT_EQ(copy->target.Get(), &copy->GetTransform().Find("barrel")->Object());
    EXPECT_EQ(copy->projectile.Get(), bullet.Get()) << "templates stay templates";
    // The barrel is turned 90 degrees, so the muzzle 2 ahead of it points along +X.
    EXPECT_TRUE(Vector3::ApproxEqual(copyMuzzle->Position(), {12, 0, 0}, 1e-4f)) << copyMuzzle->Position().x;
}

// The spawner copies some of its fields in OnCreate, so these checks show what was set at that
// moment and not merely after the load.
TEST_F(AssetDatabaseTest, SceneComponentsSeeFieldsAndReferencesInOnCreate) {
    LoadGood();
    std::vector<std::string> loaded;
    // The handler refers to a local vector, so it may only be called while this test runs.
    SceneManager::SceneLoaded().Add([&](const std::string& name, LoadSceneMode) { loaded.push_back(name); });
    // The scene is complete when the call returns: the event and the objects are checked without
    // stepping a frame.
    SceneManager::LoadScene("Arena");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Arena"}));

    World& world = World::Get();
    SceneObject* spawnerObject = world.FindObject("spawner");
    SceneObject* goal = world.FindObject("goal");
    // The lookup by name also has to return inactive objects, since hidden and dormant are both
    // inactive.
    SceneObject* hidden = world.FindObject("hidden");
    SceneObject* dormant = world.FindObject("dormant");
    ASSERT_TRUE(spawnerObject && goal && hidden && dormant);
    EXPECT_EQ(spawnerObject->GetTransform().Position(), (Vector3{1, 2, 3}));
    auto* spawner = spawnerObject->GetComponent<TestSpawner>();
    EXPECT_EQ(spawner->creates, 1);
    EXPECT_EQ(spawner->areaAtCreate, 5);
    EXPECT_EQ(spawner->targetAtCreate, goal) << "an object later in the file is resolved before OnCreate";
    EXPECT_EQ(spawner->weaponAtCreate, db.Find<TestWeapon>("Pistol"));
    // The field holds a component but is authored as an object name; it resolves to the component
    // of the field's type on that object.
    EXPECT_EQ(spawner->shot.Get(), goal->GetComponent<TestProjectile>());
    EXPECT_EQ(spawner->muzzle.Get(), &hidden->GetTransform()) << "inactive objects can be referenced";
    EXPECT_EQ(spawner->projectile.Get(), db.FindTemplate<TestProjectile>("Bullet").Get());

    EXPECT_TRUE(goal->ActiveInHierarchy());
    EXPECT_FALSE(hidden->ActiveSelf());
    EXPECT_EQ(hidden->GetComponent<TestSpawner>()->creates, 0);
    // The enabled flag belongs to the component and is separate from the object's active state,
    // which is checked above.
    EXPECT_FALSE(hidden->GetComponent<TestSpawner>()->Enabled());
    EXPECT_FALSE(dormant->ActiveSelf());
    auto* sleeper = dormant->GetComponent<TestSpawner>();
    EXPECT_EQ(sleeper->creates, 0);
    // The hook was held back at load and runs within this call. It sees area 1 from the file, not
    // the -1 that the snapshot starts with.
    dormant->SetActive(true);
    EXPECT_EQ(sleeper->creates, 1);
    EXPECT_EQ(sleeper->areaAtCreate, 1);
}

// One row per problem in the broken set: file, JSON path, and what the message says.
struct ExpectedError {
    const char* file;
    // Empty when the problem concerns the whole file; the expected line then has no path part.
    const char* path;
    // Only the beginning of the message is needed, since the comparison is by prefix and ignores
    // what follows.
    const char* message;
};

// The order of the rows is free, because each row searches all errors that are not matched yet. No
// two rows may rely on the same error.
const ExpectedError kBrokenSetErrors[] = {
    {"templates/old/Nested.json", "", "not loaded: only files directly in templates/ are read"},
    {"data/bad_syntax.json", "", "malformed JSON: parse error at line 1"},
    {"data/duplicate_keys.json", "", "malformed JSON: duplicate key 'price'"},
    {"data/items.json", "[0].type", "unknown type 'NoSuchType'"},
    {"data/items.json", "[1].colour", "unknown field of TestItem"},
    {"data/items.json", "[2].price", "expected an integer, got a string"},
    {"data/items.json", "[3].upgrade", "broken reference: no TestItem asset named 'Nothing'"},
    {"data/items.json", "[4].pickup", "broken reference: no template named 'NoTemplate'"},
    {"data/items.json", "[5].icon", "broken reference: no file 'textures/missing.png' under assets"},
    {"data/items.json", "[6].type", "'TestAbstractItem' is abstract"},
    {"data/items.json", "[7].type", "'TestSpawner' is not a data asset type"},
    {"data/items.json", "[8]", "asset has no \"type\""},
    {"data/items.json", "[10].levels[1]", "expected an integer, got a string"},
    {"data/items.json", "[10].bonus.count", "expected an integer, got a number"},
    {"data/items.json", "[10].offset", "expected an array of 3 numbers, got an array of 2"},
    {"data/items.json", "[10].tint", "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got '#12345'"},
    {"data/items.json", "[11]", "expected an asset object {\"type\": ...}, got a string"},
    {"data/more.json", "name", "duplicate TestItem asset name 'Dup', also in data/items.json"},
    {"templates/Broken.json", "colour", "unknown field of object"},
    {"templates/Broken.json", "layer", "layer must be 0-31, got 40"},
    {"templates/Broken.json", "components[0].projectile", "broken reference: no template named 'Nope'"},
    {"templates/Broken.json", "components[0].weapon", "broken reference: no TestWeapon asset named 'Ghost'"},
    {"templates/Broken.json", "components[0].bogus", "unknown field of TestSpawner"},
    {"templates/Broken.json", "components[0].target",
     "broken reference: no object named 'nobody' in this file"},
    {"templates/Broken.json", "components[1].type", "'TestItem' is not a component type"},
    {"templates/Broken.json", "components[2]", "component has no \"type\""},
    {"templates/Broken.json", "children[1].name", "duplicate object name 'a' in this file"},
    {"templates/Broken.json", "children[2]", "expected an object, got an integer"},
    {"scenes/NoObjects.json", "things", "unknown key of a scene"},
    {"scenes/NoObjects.json", "", "scene has no \"objects\""},
    // Found when the scene is built.
    {"scenes/Level.json", "objects[0].components[1].type", "unknown type 'Unknown'"},
    {"scenes/Level.json", "objects[1].position[1]", "expected a number, got a string"},
    {"scenes/Level.json", "objects[0].components[0].target", "broken reference: no object named 'missing'"},
    {"scenes/Level.json", "objects[0].components[0].shot",
     "broken reference: object 'plain' has no TestProjectile"},
};

// The match goes both ways: a row without an error fails, and so does an error without a row. A
// new mistake in the fixture set therefore needs a new row here.
TEST_F(AssetDatabaseTest, BrokenSetReportsEveryErrorWithFileAndPath) {
    EXPECT_FALSE(db.Load(Fixture("broken")));
    std::vector<std::string> errors = db.Errors();
    // Errors inside scene objects come from a separate call, so both lists are joined before
    // matching.
    for (const auto& e : db.CheckScenes()) errors.push_back(e);

    std::vector<std::string> unmatched = errors;
    for (const ExpectedError& expected : kBrokenSetErrors) {
        // Builds the start of an error line. The row for "[2].price" gives "data/items.json:
        // [2].price: expected an integer, got a string", and a row with an empty path gives the
        // file followed directly by the message.
        std::string line = std::string(expected.file) + ": " +
                           (*expected.path ? std::string(expected.path) + ": " : "") + expected.message;
        auto it = std::find_if(unmatched.begin(), unmatched.end(),
                               [&](const std::string& e) { return e.rfind(line, 0) == 0; });
        if (it == unmatched.end()) {
            // This failure does not end the test, so one run lists all missing errors.
            ADD_FAILURE() << "missing error: " << line;
            continue;
        }
        // An error is used up by the row that matched it, so an error reported twice by mistake is
        // left over and fails the check below.
        unmatched.erase(it);
    }
    EXPECT_TRUE(unmatched.empty()) << "unexpected errors:" << Lines(unmatched);

    // What was fine still loaded, and a broken scene still builds what it can.
    EXPECT_NE(db.Find<TestItem>("Dup"), nullptr);
    EXPECT_EQ(db.Find<TestItem>("Dup")->GetType().name, "TestItem") << "the first of two duplicates stays";
    EXPECT_NE(db.FindTemplate("Broken"), nullptr);
    EXPECT_TRUE(db.HasScene("Level"));
    // A scene with no object list is not registered at all, while Level has one and stays
    // available despite the errors in its objects.
    EXPECT_FALSE(db.HasScene("NoObjects"));
}

TEST_F(AssetDatabaseTest, BrokenSceneLoadsWhatItCanAndLogsItsErrors) {
    EXPECT_FALSE(db.Load(Fixture("broken")));
    // Capturing starts after the load, so the messages found below come from building the scene.
    LogCapture log;
    SceneManager::LoadScene("Level");
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "scenes/Level.json: objects[0].components[1].type: unknown type"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Level' loaded with errors"));
    SceneObject* s = World::Get().FindObject("s");
    ASSERT_NE(s, nullptr);
    auto* spawner = s->GetComponent<TestSpawner>();
    ASSERT_NE(spawner, nullptr);
    // The errors elsewhere in the scene do not keep this spawner from running its hook once with a
    // valid reference resolved.
    EXPECT_EQ(spawner->creates, 1);
    EXPECT_EQ(spawner->muzzle.Get(), &World::Get().FindObject("plain")->GetTransform());
}

// A second load starts from nothing: no asset, template or scene of the first set can be found
// afterwards.
TEST_F(AssetDatabaseTest, LoadReplacesEverythingAndAcceptsAnEmptyFolder) {
    LoadGood();
    TempDir empty;
    // A folder with nothing in it is a valid set of zero assets, unlike the folder that does not
    // exist further down.
    EXPECT_TRUE(db.Load(empty.Path())) << Lines(db.Errors());
    EXPECT_EQ(db.AssetCount(), 0u);
    EXPECT_EQ(db.Find<TestItem>("Medkit"), nullptr);
    EXPECT_EQ(db.FindTemplate("Bullet"), nullptr);
    EXPECT_TRUE(db.TemplateNames().empty());
    EXPECT_FALSE(db.HasScene("Arena"));
    // Asking for an unknown scene is reported through the result, not by a crash or an empty
    // success.
    EXPECT_FALSE(db.BuildScene("Arena").Ok());

    EXPECT_FALSE(db.Load(empty.Path() / "missing"));
    ASSERT_EQ(db.Errors().size(), 1u);
    // The text in front is a temporary path that differs from run to run, so only the later part
    // is searched for.
    EXPECT_NE(db.Errors()[0].find("missing: no assets folder"), std::string::npos) << db.Errors()[0];
}

TEST_F(AssetDatabaseTest, ScenesOfADatabaseThatIsGoneBuildNothing) {
    {
        // The inner scope destroys the database while the scene manager may still know its scenes.
        // Loading one must then log an error and build nothing, and not reach into the destroyed
        // object.
        AssetDatabase scoped;
        ASSERT_TRUE(scoped.Load(Fixture("good")));
    }
    LogCapture log;
    SceneManager::LoadScene("Arena");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "its asset database is gone"));
    EXPECT_EQ(World::Get().FindObject("spawner"), nullptr);
}

}  // namespace
}  // namespace arena::testing
