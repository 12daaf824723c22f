/*
 * Declares a small family of data assets and scene components that between them cover many kinds
 * of field: numbers, text, lists, a nested record, pointers to other assets, template references
 * and references into a scene. Each Describe pairs a field with the name it goes by in data, and a
 * derived type adds only its own fields to those of its base. The spawner also copies some of its
 * fields when it is created, so a test can see what was filled in by then.
 */
#pragma once
// Small asset and component types the fixture asset sets are written in.

#include <string>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/reflect/data_asset.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"

namespace arena::testing {

// A plain record held by value inside an item, not an asset that others point to.
struct TestBonus {
    ARENA_RECORD(TestBonus, void)
public:
    int count = 0;
    std::string label;
    static void Describe(Fields<TestBonus>& f) { f("count", &TestBonus::count)("label", &TestBonus::label); }
};

class TestItem : public DataAsset {
    ARENA_OBJECT(TestItem, DataAsset)
public:
    int price = 0;
    float weight = 1;
    std::string title;
    std::vector<int> levels;
    TestBonus bonus;
    // Points to an asset of the same type, so items can form chains.
    TestItem* upgrade = nullptr;
    TemplateRef<SceneObject> pickup;
    AssetPath icon;
    Color tint = Color::White();
    Vector3 offset;
    static void Describe(Fields<TestItem>& f);
};

// Declared ahead because the two types refer to each other: the weapon names a projectile
// template, and the projectile points back to its weapon.
class TestProjectile;

class TestWeapon : public TestItem {
    ARENA_OBJECT(TestWeapon, TestItem)
public:
    float damage = 0;
    TemplateRef<TestProjectile> projectile;
    static void Describe(Fields<TestWeapon>& f) {
        f("damage", &TestWeapon::damage)("projectile", &TestWeapon::projectile);
    }
};

// Cannot be instantiated, and has no Describe of its own because it adds no fields.
class TestAbstractItem : public TestItem {
    ARENA_OBJECT(TestAbstractItem, TestItem)
public:
    virtual void Use() = 0;
};

/// Another root type: its names do not clash with items.
class TestRule : public DataAsset {
    ARENA_OBJECT(TestRule, DataAsset)
public:
    int killLimit = 0;
    static void Describe(Fields<TestRule>& f) { f("killLimit", &TestRule::killLimit); }
};

class TestProjectile : public SceneComponent {
    ARENA_OBJECT(TestProjectile, SceneComponent)
public:
    float speed = 0;
    Ref<SceneObject> trail;
    TestWeapon* source = nullptr;
    TemplateRef<SceneObject> impact;
    static void Describe(Fields<TestProjectile>& f) {
        f("speed", &TestProjectile::speed)("trail", &TestProjectile::trail);
        f("source", &TestProjectile::source)("impact", &TestProjectile::impact);
    }
};

/// Records what it saw when its hooks ran.
class TestSpawner : public SceneComponent {
    ARENA_OBJECT(TestSpawner, SceneComponent)
public:
    float areaSizeX = 0;
    Ref<SceneObject> target;
    Ref<Transform> muzzle;
    Ref<TestProjectile> shot;
    TemplateRef<TestProjectile> projectile;
    TestWeapon* weapon = nullptr;
    static void Describe(Fields<TestSpawner>& f) {
        f("areaSizeX", &TestSpawner::areaSizeX)("target", &TestSpawner::target)("muzzle",
                                                                                &TestSpawner::muzzle);
        f("shot", &TestSpawner::shot)("projectile", &TestSpawner::projectile)("weapon", &TestSpawner::weapon);
    }

    // These four are results, not data: Describe leaves them out.
    int creates = 0;
    // Starts at -1 because areaSizeX starts at 0: -1 means the hook has not run, 0 that it ran
    // with the field still at its default.
    float areaAtCreate = -1;
    SceneObject* targetAtCreate = nullptr;
    TestWeapon* weaponAtCreate = nullptr;

protected:
    // The copies are taken at this moment. If areaSizeX were set to 12 only afterwards,
    // areaAtCreate would stay 0.
    void OnCreate() override {
        ++creates;
        areaAtCreate = areaSizeX;
        targetAtCreate = target.Get();
        weaponAtCreate = weapon;
    }
};

}  // namespace arena::testing
