/*
 * Holds the field list of the item type and registers the header's types with the engine.
 */
#include "tests/engine/assets/test_asset_types.h"

#include "engine/scene/ref_fields.h"

namespace arena::testing {

void TestItem::Describe(Fields<TestItem>& f) {
    f("price", &TestItem::price)("weight", &TestItem::weight)("title", &TestItem::title);
    f("levels", &TestItem::levels)("bonus", &TestItem::bonus)("upgrade", &TestItem::upgrade);
    f("pickup", &TestItem::pickup)("icon", &TestItem::icon)("tint", &TestItem::tint);
    f("offset", &TestItem::offset);
}

// TestAbstractItem is registered as well, though its pure virtual method means no object of it can
// be made.
ARENA_REGISTER(TestBonus)
ARENA_REGISTER(TestItem)
ARENA_REGISTER(TestWeapon)
ARENA_REGISTER(TestAbstractItem)
ARENA_REGISTER(TestRule)
ARENA_REGISTER(TestProjectile)
ARENA_REGISTER(TestSpawner)

}  // namespace arena::testing
