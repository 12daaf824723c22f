/*
 * Exercises what cloning and JSON do with the fields a class lists in Describe. Linker and
 * HeavyLinker carry plain values and references; a template tree built from them is cloned, and
 * each reference must land on the copy's counterpart or stay on an object outside the tree.
 * Activity decides when OnCreate runs, which powerSeenAtCreate makes visible. Inventory then takes
 * the same kind of field list through ToJson and FromJson, including damaged and incomplete text.
 */
#include <string>
#include <vector>

#include "engine/reflect/field_traits.h"
#include "engine/reflect/json_record.h"
#include "engine/scene/ref_fields.h"
#include "tests/engine/scene/scene_fixture.h"

namespace arena {

// A component with one field of every reference kind.
class Linker : public SceneComponent {
    ARENA_OBJECT(Linker, SceneComponent)
public:
    int power = 1;
    std::string title;
    std::vector<float> weights;
    Ref<SceneObject> child;
    Ref<Transform> muzzle;
    Ref<Linker> sibling;
    Ref<SceneObject> outside;
    std::vector<Ref<SceneObject>> many;
    // The value of power when OnCreate ran, or -1 while it has not run. It is left out of
    // Describe, so a clone starts at -1 and cannot inherit a recorded value.
    int powerSeenAtCreate = -1;
    int runtimeOnly = 0;  ///< not described: clones start from the default
    // A field missing from this list is not cloned. Add new fields here unless the copy should
    // begin with their default, as runtimeOnly does.
    static void Describe(Fields<Linker>& f) {
        f("power", &Linker::power)("title", &Linker::title)("weights", &Linker::weights);
        f("child", &Linker::child)("muzzle", &Linker::muzzle)("sibling", &Linker::sibling);
        f("outside", &Linker::outside)("many", &Linker::many);
    }

protected:
    void OnCreate() override { powerSeenAtCreate = power; }
};
ARENA_REGISTER(Linker)

class HeavyLinker : public Linker {
    ARENA_OBJECT(HeavyLinker, Linker)
public:
    float mass = 2;
    // Lists just the field this class adds. The inherited ones still reach a clone through
    // Linker's own list, which the check on cb->power relies on.
    static void Describe(Fields<HeavyLinker>& f) { f("mass", &HeavyLinker::mass); }
};
ARENA_REGISTER(HeavyLinker)

namespace {

class CloneTest : public testing::SceneTest {};

// The tree is Gun > barrel > tip, with a Linker on the root and a HeavyLinker on barrel. The
// references point at a child, a grandchild's transform, a component on another object and an
// object outside the tree.
TEST_F(CloneTest, InsideReferencesPointIntoTheCloneAndOutsideOnesStay) {
    SceneObject* outsider = SceneObject::Create("outsider");
    SceneObject* tpl = world().CreateTemplate("Gun");
    // Parenting under a template is enough to make barrel, and then tip, part of it.
    SceneObject* barrel = world().CreateObject("barrel", &tpl->GetTransform());
    SceneObject* tip = world().CreateObject("tip", &barrel->GetTransform());
    tip->GetTransform().SetLocalPosition({0, 0, 2});
    auto* a = tpl->AddComponent<Linker>();
    auto* b = barrel->AddComponent<HeavyLinker>();
    a->power = 7;
    a->title = "gun";
    a->weights = {0.5f, 1.5f};
    a->child = barrel;
    a->muzzle = &tip->GetTransform();
    a->sibling = b;
    a->outside = outsider;
    // One inside and one outside reference in the same list: elements must be remapped one by one,
    // with their order kept.
    a->many = {Ref<SceneObject>(tip), Ref<SceneObject>(outsider)};
    a->runtimeOnly = 9;
    b->mass = 5;
    b->power = 3;
    EXPECT_TRUE(tpl->IsTemplate());
    EXPECT_TRUE(barrel->IsTemplate());
    EXPECT_EQ(a->powerSeenAtCreate, -1) << "templates get no hooks";

    SceneObject* copy = world().Clone(*tpl, {10, 0, 0}, Quaternion::Identity());
    auto* ca = copy->GetComponent<Linker>();
    ASSERT_NE(ca, nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(ca->powerSeenAtCreate, 7) << "fields are copied before OnCreate";
    EXPECT_EQ(ca->title, "gun");
    EXPECT_EQ(ca->weights, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(ca->runtimeOnly, 0);
    // barrel is the root's sole child, so index 0 is its copy.
    SceneObject* cBarrel = &copy->GetTransform().Child(0)->Object();
    EXPECT_EQ(ca->child.Get(), cBarrel);
    EXPECT_EQ(ca->muzzle.Get(), copy->GetTransform().Find("barrel/tip"));
    EXPECT_EQ(ca->sibling.Get(), cBarrel->GetComponent<HeavyLinker>());
    EXPECT_EQ(ca->outside.Get(), outsider);
    EXPECT_EQ(ca->many[0].Get(), &copy->GetTransform().Find("barrel/tip")->Object());
    EXPECT_EQ(ca->many[1].Get(), outsider);
    auto* cb = cBarrel->GetComponent<HeavyLinker>();
    EXPECT_EQ(cb->mass, 5);
    EXPECT_EQ(cb->power, 3) << "base fields are copied too";
    // The root's clone position (10, 0, 0) plus tip's local (0, 0, 2) puts the copied muzzle at x
    // = 10, z = 2.
    EXPECT_NEAR(ca->muzzle->Position().x, 10, 1e-5);
    EXPECT_NEAR(ca->muzzle->Position().z, 2, 1e-5);

    // A clone of a clone is independent of the first.
    SceneObject* second = world().Clone(*copy);
    // Watches the first copy's component: once that is destroyed, the Ref must read as empty, not
    // dangle.
    Ref<Linker> first(ca);
    Destroy(copy);
    // Destroy only queues the object; this carries the removal out without stepping a frame.
    world().ProcessDestroys();
    EXPECT_FALSE(first);
    auto* sa = second->GetComponent<Linker>();
    EXPECT_TRUE(sa->child);
    // Had the second clone kept references into the first, child would be empty by now. Its parent
    // being second shows it was remapped again.
    EXPECT_EQ(&sa->child->GetTransform().Parent()->Object(), second);
}

// Passing a component clones its whole object and returns the copy's counterpart. The plain Linker
// added first is a decoy, since HeavyLinker is a Linker too.
TEST_F(CloneTest, CloneOfComponentReturnsTheMatchingComponent) {
    SceneObject* tpl = world().CreateTemplate("Pickup");
    tpl->AddComponent<Linker>();
    auto* heavy = tpl->AddComponent<HeavyLinker>();
    heavy->mass = 8;
    HeavyLinker* c = world().Clone(*heavy, {1, 2, 3}, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(c->mass, 8);
    EXPECT_NE(c, heavy);
    EXPECT_EQ(c->Object().GetTransform().Position(), (Vector3{1, 2, 3}));
}

// The inactive state is copied with the object, and OnCreate waits for the first activation:
// powerSeenAtCreate stays -1 until SetActive(true), then reads the copied 4.
TEST_F(CloneTest, InactiveTemplateRootClonesInactive) {
    SceneObject* tpl = world().CreateTemplate("Hidden");
    tpl->SetActive(false);
    tpl->AddComponent<Linker>()->power = 4;
    SceneObject* copy = world().Clone(*tpl);
    EXPECT_FALSE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetComponent<Linker>()->powerSeenAtCreate, -1);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetComponent<Linker>()->powerSeenAtCreate, 4);
}

// Plain records: compact JSON in declaration order, tolerant reading.
struct Inventory {
    ARENA_RECORD(Inventory, void)
public:
    std::vector<std::string> itemNames;
    int count = 0;
    // The order of these calls is the order of the keys in the JSON, so swapping them changes the
    // written text.
    static void Describe(Fields<Inventory>& f) { f("itemNames", &Inventory::itemNames)("count", &Inventory::count); }
};
ARENA_REGISTER(Inventory)

TEST(JsonRecordTest, WritesCompactJsonInDeclarationOrder) {
    Inventory inv;
    // Fields at their defaults are still written: an empty list as [] and a zero count as 0.
    EXPECT_EQ(ToJson(inv), R"({"itemNames":[],"count":0})");
    inv.itemNames = {"Rifle", "Axe \"big\""};
    inv.count = -2;
    EXPECT_EQ(ToJson(inv), R"({"itemNames":["Rifle","Axe \"big\""],"count":-2})");
}

TEST(JsonRecordTest, ReadingToleratesMissingFieldsUnknownKeysAndTrailingNuls) {
    struct Case {
        // A std::string rather than a C string, so that one case can hold the twelve NUL bytes
        // after its JSON.
        std::string text;
        bool ok;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {"{}", true, {}},
        {R"({"itemNames":["a","b"]})", true, {"a", "b"}},
        {std::string(R"({"itemNames":["a"]})") + std::string(12, '\0'), true, {"a"}},
        {R"({"other":1, "itemNames":["c"]})", true, {"c"}},
        {"  {\"itemNames\":[]}\n", true, {}},
        {"", false, {}},
        {"[1,2]", false, {}},
        {"{\"itemNames\":", false, {}},
        {R"({"itemNames":"a"})", false, {}},
        {R"({"itemNames":[1]})", false, {}},
    };
    for (const auto& c : cases) {
        Inventory inv;
        // Differs from the default 0, so a reader that reset absent fields would be caught, also
        // for text it rejects.
        inv.count = 5;
        EXPECT_EQ(FromJson(c.text, inv), c.ok) << c.text;
        EXPECT_EQ(inv.itemNames, c.items) << c.text;
        EXPECT_EQ(inv.count, 5) << "missing fields keep their value: " << c.text;
    }
}

}  // namespace
}  // namespace arena

namespace arena {
namespace {
TEST(JsonRecordTest, TextThatIsNotUtf8IsReplacedNotThrown) {
    Inventory inv;
    // The literal is split because a hex escape takes every hex digit after it: \xffb would be
    // read as one escape. The expected text is split before its b for the same reason.
    inv.itemNames = {std::string("a\xff") + "b"};
    // The single bad byte becomes U+FFFD, which is EF BF BD in UTF-8; the letters around it
    // survive.
    EXPECT_EQ(ToJson(inv), "{\"itemNames\":[\"a\xEF\xBF\xBD" "b\"],\"count\":0}");
}
}  // namespace
}  // namespace arena
