/*
 * Checks which per-frame hooks the engine calls on a component, and in what order. Each probe
 * class overrides a different set of hooks and appends a line to passCalls, so one list records
 * the whole frame. The first test compares the hook masks worked out for each class, the second
 * runs the same probes made in three ways, and the third adds, disables and destroys components
 * while a pass is running. Since the log is shared, it has to be emptied before each sequence that
 * is compared.
 */
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/ref_fields.h"
#include "tests/engine/scene/scene_fixture.h"

namespace arena {

// Shared by all probes and tests. Entries have the form label.Pass, in the order the hooks ran.
std::vector<std::string> passCalls;

// Declares only OnFrame.
class FrameProbe : public SceneComponent {
    ARENA_OBJECT(FrameProbe, SceneComponent)
public:
    std::string label;
    std::function<void()> onFrame;  ///< runs inside the hook (not cloned)
    // label must be listed, because the cloned round sets it on the template and expects it in the
    // copy's log entries.
    static void Describe(Fields<FrameProbe>& f) { f("label", &FrameProbe::label); }

protected:
    void OnFrame() override {
        passCalls.push_back(label + ".Frame");
        // The log entry is written before the callback, so whatever the callback changes shows up
        // after this component's own line.
        if (onFrame) onFrame();
    }
};
ARENA_REGISTER(FrameProbe)

// Declares OnFrame and OnLateFrame for the classes built on it.
class MiddleProbe : public SceneComponent {
    ARENA_OBJECT(MiddleProbe, SceneComponent)
public:
    std::string label;
    static void Describe(Fields<MiddleProbe>& f) { f("label", &MiddleProbe::label); }

protected:
    void OnFrame() override { passCalls.push_back(label + ".Frame"); }
    void OnLateFrame() override { passCalls.push_back(label + ".Late"); }
};
ARENA_REGISTER(MiddleProbe)

// Inherits OnFrame and OnLateFrame, adds OnPhysicsStep.
class LeafProbe final : public MiddleProbe {
    ARENA_OBJECT(LeafProbe, MiddleProbe)

private:
    // Private here, yet it must still be found and called. The class has no Describe of its own;
    // label reaches clones through MiddleProbe's list.
    void OnPhysicsStep() override { passCalls.push_back(label + ".Physics"); }
};
ARENA_REGISTER(LeafProbe)

// Declares no frame hook.
class QuietProbe : public SceneComponent {
    ARENA_OBJECT(QuietProbe, SceneComponent)

protected:
    // Starting is not a frame pass, so the class's mask stays 0 although this hook must still run.
    void OnStart() override { passCalls.push_back("q.Start"); }
};
ARENA_REGISTER(QuietProbe)

// Without ARENA_OBJECT its protected override cannot be seen from outside.
class UndescribedProbe : public SceneComponent {
protected:
    // As its overrides cannot be inspected, the class is expected to count as declaring every
    // pass. Missing a real hook would be an error, while an extra call only reaches an empty one.
    void OnLateFrame() override { passCalls.push_back("u.Late"); }
};

namespace {

// One bit per pass, so a class's hooks combine with |: LeafProbe expects all three, two of them
// inherited.
constexpr uint32_t kFrame = FramePassBit(FramePass::Frame);
constexpr uint32_t kLate = FramePassBit(FramePass::LateFrame);
constexpr uint32_t kPhysics = FramePassBit(FramePass::PhysicsStep);

using Calls = std::vector<std::string>;

class FramePassTest : public testing::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        passCalls.clear();
    }
};

TEST_F(FramePassTest, DeclaredHooksNameEveryPassTheClassOrAMiddleBaseOverrides) {
    struct Case {
        const char* type;
        // Both columns must agree, or a component would get different hooks depending on how it
        // was made. UndescribedProbe has no type record of its own, so its registered column
        // simply repeats the expected constant.
        uint32_t probed;      // what AddComponent<T> uses
        uint32_t registered;  // what loading by type name and cloning use
        uint32_t expected;
    };
    const Case cases[] = {
        {"FrameProbe", MemberProbe<FrameProbe>::declaredHooks, FrameProbe::StaticType().declaredHooks, kFrame},
        {"MiddleProbe", MemberProbe<MiddleProbe>::declaredHooks, MiddleProbe::StaticType().declaredHooks,
         kFrame | kLate},
        {"LeafProbe", MemberProbe<LeafProbe>::declaredHooks, LeafProbe::StaticType().declaredHooks,
         kFrame | kLate | kPhysics},
        {"QuietProbe", MemberProbe<QuietProbe>::declaredHooks, QuietProbe::StaticType().declaredHooks, 0},
        {"UndescribedProbe", MemberProbe<UndescribedProbe>::declaredHooks, kAllFramePasses, kAllFramePasses},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.probed, c.expected) << c.type;
        EXPECT_EQ(c.registered, c.expected) << c.type;
    }
}

enum class Made { Added, ByTypeName, Cloned };

// f, l, q, f2 on one object, made the given way.
SceneObject* MakeProbes(Made how) {
    // Returns null for an unregistered name after recording a failure; MakeProbes passes that on
    // as null instead of using the pointer.
    auto byName = [](SceneObject* o, const char* type) {
        const TypeInfo* t = TypeRegistry::Find(type);
        EXPECT_NE(t, nullptr) << type;
        return t ? o->AddComponent(*t) : nullptr;
    };
    // For Cloned the probes go on a template, which gets no hooks itself, so only the copy writes
    // to the log.
    SceneObject* o = how == Made::Cloned ? World::Get().CreateTemplate("probes") : SceneObject::Create("probes");
    FrameProbe* f = how == Made::ByTypeName ? static_cast<FrameProbe*>(byName(o, "FrameProbe"))
                                            : o->AddComponent<FrameProbe>();
    LeafProbe* l = how == Made::ByTypeName ? static_cast<LeafProbe*>(byName(o, "LeafProbe"))
                                           : o->AddComponent<LeafProbe>();
    if (how == Made::ByTypeName)
        byName(o, "QuietProbe");
    else
        o->AddComponent<QuietProbe>();
    FrameProbe* f2 = how == Made::ByTypeName ? static_cast<FrameProbe*>(byName(o, "FrameProbe"))
                                             : o->AddComponent<FrameProbe>();
    if (!f || !l || !f2) return nullptr;
    // Labels are set after the components are added; this works because the hooks read them when
    // they run, not on creation.
    f->label = "f";
    l->label = "l";
    f2->label = "f2";
    return how == Made::Cloned ? World::Get().Clone(*o) : o;
}

TEST_F(FramePassTest, EachPassCallsItsDeclaringComponentsInCreationOrderHoweverTheyWereMade) {
    for (Made how : {Made::Added, Made::ByTypeName, Made::Cloned}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Removes the previous round's probes, which would otherwise go on logging beside the new
        // ones.
        testing::ResetEngine();
        passCalls.clear();
        ASSERT_NE(MakeProbes(how), nullptr);
        Step(1, 0.02f);  // one fixed step
        // The passes run as start, physics, frame, late. Within the frame pass the order is
        // creation order across classes: f, then l, then f2, not grouped by type.
        EXPECT_EQ(passCalls, (Calls{"q.Start", "l.Physics", "f.Frame", "l.Frame", "f2.Frame", "l.Late"}));
    }
}

TEST_F(FramePassTest, ComponentsAddedDuringAPassWaitAndRemovedOnesLeaveEveryListInStep) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    auto* f = a->AddComponent<FrameProbe>();
    f->label = "f";
    auto* l = b->AddComponent<LeafProbe>();
    l->label = "l";
    auto* f2 = b->AddComponent<FrameProbe>();
    f2->label = "f2";
    FrameProbe* late = nullptr;
    f->onFrame = [&] {
        // f runs this every frame, but the changes must happen once; late doubles as the marker
        // that they have.
        if (late) return;
        late = SceneObject::Create("late")->AddComponent<FrameProbe>();
        late->label = "new";
        // The physics pass of this frame is already over, which is why l still logs Physics but
        // neither Frame nor Late.
        l->SetEnabled(false);
        Destroy(f2);
    };
    Step(1, 0.02f);
    // l is disabled before its turn; f2's destruction waits for the end of the frame.
    EXPECT_EQ(passCalls, (Calls{"l.Physics", "f.Frame", "f2.Frame"}));

    passCalls.clear();
    l->SetEnabled(true);
    Step(1, 0.02f);
    // The component added last frame now takes part, after l because it was created later. f2 has
    // gone, and l is back in its old place.
    EXPECT_EQ(passCalls, (Calls{"l.Physics", "f.Frame", "l.Frame", "new.Frame", "l.Late"}));

    // The compaction above moved "new" down a slot; removing it must not take the one now
    // behind it.
    passCalls.clear();
    // Created after late, so it follows it in the frame list: f, l, new, t. When added, new stood
    // in slot 3 behind f2; using that old number now would remove t instead.
    auto* tail = SceneObject::Create("tail")->AddComponent<LeafProbe>();
    tail->label = "t";
    Destroy(late);
    // Takes late out before the next step, so the frame below runs on lists that have just been
    // changed.
    world().ProcessDestroys();
    Step(1, 0.02f);
    EXPECT_EQ(passCalls, (Calls{"l.Physics", "t.Physics", "f.Frame", "l.Frame", "t.Frame", "l.Late", "t.Late"}));
}

}  // namespace
}  // namespace arena
