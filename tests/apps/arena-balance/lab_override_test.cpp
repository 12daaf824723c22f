// The lab's --set overrides: the paths it reads and refuses, and what applying one does to the
// shipped content in memory.

#include <gtest/gtest.h>

#include "apps/arena-balance/lab_override.h"
#include "engine/assets/asset_database.h"
#include "src/data/weapon_data.h"
#include "tests/support/engine_test.h"

namespace arena::lab {
namespace {

// The table runs ParseOverride alone: nothing is looked up in content, so a path is only taken
// apart here, and whether Shotgun exists is left to ApplyContentOverride.
TEST(LabOverride, ReadsAssetTemplateAndScenePaths) {
    struct Case {
        const char* text;
        Override::Target target;
        const char* type;
        const char* name;
        const char* field;
        std::vector<std::string> path;
        const char* value;
    };
    // Weapon and WeaponData both give the type WeaponData. In Template and Scene paths the name
    // comes before the component type, so Template.Pellet.DamageEntity.speed=40 gives name Pellet,
    // type DamageEntity and field speed. Parts after the field go into path in order, and only the
    // first '=' ends the path, which is why the title keeps the value Big=Knife.
    const Case cases[] = {
        {"Weapon.Shotgun.damage=30", Override::Target::Asset, "WeaponData", "Shotgun", "damage", {}, "30"},
        {"WeaponData.Rifle.attackAnimations.0.animationDuration=0.2",
         Override::Target::Asset,
         "WeaponData",
         "Rifle",
         "attackAnimations",
         {"0", "animationDuration"},
         "0.2"},
        {"Template.Pellet.DamageEntity.speed=40",
         Override::Target::Template,
         "DamageEntity",
         "Pellet",
         "speed",
         {},
         "40"},
        {"Scene.Gameplay.GameplayManager.killScore.maxValue=500",
         Override::Target::Scene,
         "GameplayManager",
         "Gameplay",
         "killScore",
         {"maxValue"},
         "500"},
        {"Weapon.Knife.title=Big=Knife",
         Override::Target::Asset,
         "WeaponData",
         "Knife",
         "title",
         {},
         "Big=Knife"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Override o;
        std::string error;
        // A failed parse ends the whole test here, since the comparisons below would read an
        // override that was not filled.
        ASSERT_TRUE(ParseOverride(c.text, o, error)) << error;
        EXPECT_EQ(o.target, c.target);
        EXPECT_EQ(o.typeName, c.type);
        EXPECT_EQ(o.name, c.name);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(o.path, c.path);
        EXPECT_EQ(o.value, c.value);
    }
}

TEST(LabOverride, RefusesBadPathsSayingWhatIsWrong) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Type and field names are refused while parsing, though no asset is loaded in this test. In
    // the last case the line break belongs to the field name, and the message must show it
    // escaped, as a backslash and an n.
    const Case cases[] = {
        {"Weapon.Shotgun.damage", "reads PATH=VALUE"},
        {"Weapon.Shotgun.damage=", "reads PATH=VALUE"},
        {"=30", "reads PATH=VALUE"},
        {"Weapon.Shotgun=30", "reads Type.Name.field"},
        {"Template.Pellet.speed=40", "reads Template.Name.Component.field"},
        {"Weapon..damage=30", "empty part"},
        {"Gun.Shotgun.damage=30", "no data asset type \"Gun\""},
        {"Weapon.Shotgun.dmg=30", "WeaponData has no field \"dmg\""},
        {"Template.Pellet.Nothing.speed=40", "no component type \"Nothing\""},
        {"Scene.Gameplay.GameplayManager.killPoints=5", "GameplayManager has no field \"killPoints\""},
        {"Weapon.Shotgun.damage\n=30", "no field \"damage\\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Override o;
        std::string error;
        EXPECT_FALSE(ParseOverride(c.text, o, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Loads the shipped assets before each test, so an override is applied to the same content that
// the game reads.
class LabOverrideContent : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)AssetDatabase::Get().Load(testing::SourceDir() / "assets");
    }

    /// Applies `text`; the error when it fails, "" when it applied.
    static std::string Apply(const std::string& text) {
        Override o;
        std::string error;
        // The prefix tells text that could not be read from text that was read but did not fit the
        // content.
        if (!ParseOverride(text, o, error)) return "parse: " + error;
        return ApplyContentOverride(o, error) ? "" : error;
    }
};

TEST_F(LabOverrideContent, ChangesTheLoadedAssetOnlyWhereThePathPoints) {
    // The pointer is taken before the overrides and read after them, so the test also shows that
    // they write into the loaded object and do not put a new one in its place.
    WeaponData* rifle = AssetDatabase::Get().Find<WeaponData>("Rifle");
    ASSERT_NE(rifle, nullptr);
    ASSERT_GE(rifle->attackAnimations.size(), 1u);
    // No override names maxAmmo, so it must come out as it went in.
    const int32_t maxAmmo = rifle->maxAmmo;
    EXPECT_EQ(Apply("Weapon.Rifle.damage=30"), "");
    EXPECT_EQ(Apply("Weapon.Rifle.attackAnimations.0.animationDuration=0.25"), "");
    EXPECT_EQ(rifle->damage, 30);
    EXPECT_FLOAT_EQ(rifle->attackAnimations[0].animationDuration, 0.25f);
    EXPECT_EQ(rifle->maxAmmo, maxAmmo);
    EXPECT_NE(rifle->damageTemplate.Get(), nullptr) << "the reference beside it stays";
}

TEST_F(LabOverrideContent, RefusesWhatTheContentDoesNotHold) {
    struct Case {
        const char* text;
        const char* says;
    };
    // These texts are well formed and name known types and fields, so it is the content that
    // refuses them. A bare word such as lots is read as a string, the same as the quoted one.
    // Index 7 lies past the end of the list, and damage.x tries to step inside a plain number.
    const Case cases[] = {
        {"Weapon.Blaster.damage=30", "no WeaponData named \"Blaster\""},
        {"Weapon.Rifle.damage=\"lots\"", "holds number, not string"},
        {"Weapon.Rifle.damage=lots", "holds number, not string"},
        {"Weapon.Rifle.attackAnimations.7.speed=2", "nothing at \"attackAnimations.7\""},
        {"Weapon.Rifle.damage.x=2", "nothing at \"damage.x\""},
        {"Template.NoSuch.DamageEntity.speed=40", "no template \"NoSuch\""},
        {"Template.Bullet.PickupEntity.ammoAmount=4", "\"Bullet\" has no PickupEntity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = Apply(c.text);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace arena::lab
