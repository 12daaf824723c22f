/*
 * Pins down when lifecycle hooks run and when destroyed objects really go, together with the scene
 * loads, time values and application state that depend on the frame loop. A recording component
 * writes each hook call to a shared log, and tests compare the log with an exact sequence. Changes
 * asked for inside a frame, such as destruction or a scene load, are expected to take effect at
 * the end of that frame. The last test dirties the engine's static state and checks that one reset
 * restores it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/scene/scene_fixture.h"

namespace arena {
namespace {

// Shared by all recorders, so the order of calls across objects can be compared. SetUp empties it,
// and tests clear it again to leave their setup out of the comparison.
std::vector<std::string> calls;

// Records every hook as "<name>.<Hook>".
class Recorder : public SceneComponent {
public:
    // The hooks that run inside AddComponent log under this default, since a caller can set a
    // label only afterwards.
    std::string label = "r";
    // The callbacks receive the recorder itself, so a lambda can reach its object or clear the
    // callback without capturing anything.
    std::function<void(Recorder&)> onFrame;
    std::function<void(Recorder&)> onCreate;

protected:
    void OnCreate() override {
        calls.push_back(label + ".Create");
        // Runs after the entry is written, so whatever the callback causes is logged behind this
        // Create.
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override { calls.push_back(label + ".Enable"); }
    void OnDisable() override { calls.push_back(label + ".Disable"); }
    void OnStart() override { calls.push_back(label + ".Start"); }
    void OnFrame() override {
        calls.push_back(label + ".Frame");
        if (onFrame) onFrame(*this);
    }
    void OnLateFrame() override { calls.push_back(label + ".Late"); }
    void OnPhysicsStep() override { calls.push_back(label + ".Physics"); }
    void OnDestroy() override { calls.push_back(label + ".Destroy"); }
};

// On an active object, Create and Enable have already been logged as "r" by the time the label is
// set. On an inactive one they are still to come and use the new label.
Recorder* AddRecorder(SceneObject* o, std::string label) {
    auto* r = o->AddComponent<Recorder>();
    r->label = std::move(label);
    return r;
}

class LifecycleTest : public testing::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        calls.clear();
    }
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
    SceneObject* o = SceneObject::Create("a");
    o->AddComponent<Recorder>();
    EXPECT_EQ(calls, (Calls{"r.Create", "r.Enable"}));
    calls.clear();
    // 0.05 s holds two fixed steps of 0.02 s; the remainder carries over.
    Step(1, 0.05f);
    EXPECT_EQ(calls, (Calls{"r.Start", "r.Physics", "r.Physics", "r.Frame", "r.Late"}));
    calls.clear();
    // The first frame used 0.04 s of its 0.05 s, leaving 0.01 s. Adding 0.03 s gives 0.04 s, which
    // is again two fixed steps. Start is not repeated.
    Step(1, 0.03f);
    EXPECT_EQ(calls, (Calls{"r.Physics", "r.Physics", "r.Frame", "r.Late"}));
}

TEST_F(LifecycleTest, InactiveObjectsWaitAndReactivationDoesNotRepeatCreateOrStart) {
    SceneObject* o = SceneObject::Create("a");
    // Inactive before the component is added, so even OnCreate has to wait for activation.
    o->SetActive(false);
    AddRecorder(o, "r");
    Step();
    EXPECT_TRUE(calls.empty());
    o->SetActive(true);
    Step();
    EXPECT_EQ(calls, (Calls{"r.Create", "r.Enable", "r.Start", "r.Physics", "r.Frame", "r.Late"}));
    calls.clear();
    o->SetActive(false);
    // A whole frame passes while the object is inactive, yet the log gains nothing between Disable
    // and Enable.
    Step();
    o->SetActive(true);
    Step();
    EXPECT_EQ(calls, (Calls{"r.Disable", "r.Enable", "r.Physics", "r.Frame", "r.Late"}));
}

TEST_F(LifecycleTest, AComponentAddedByAHookOfItsActivatingObjectGetsEachHookOnce) {
    SceneObject* o = SceneObject::Create("a");
    o->SetActive(false);
    // The added one ("r") is attached to an active object, so it is created and enabled at once.
    AddRecorder(o, "a")->onCreate = [](Recorder& a) { a.Object().AddComponent<Recorder>(); };
    // Activation is still working through the object's components when a's OnCreate adds r. r gets
    // its Create and Enable inside that call, before a is enabled, and activation must not give
    // them to r a second time.
    o->SetActive(true);
    EXPECT_EQ(calls, (Calls{"a.Create", "r.Create", "r.Enable", "a.Enable"}));
    calls.clear();
    // 0.01 s is less than one fixed step, and only the Start calls are counted here: neither
    // component may be queued for its start twice.
    Step(1, 0.01f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Start"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.Start"), 1);
}

TEST_F(LifecycleTest, DisabledComponentStartsOnlyWhenEnabled) {
    SceneObject* o = SceneObject::Create("a");
    o->SetActive(false);
    Recorder* r = AddRecorder(o, "r");
    // Disabling holds back OnEnable and OnStart but not OnCreate, which follows the activation of
    // the object alone.
    r->SetEnabled(false);
    o->SetActive(true);
    Step();
    EXPECT_EQ(calls, (Calls{"r.Create"}));
    calls.clear();
    r->SetEnabled(true);
    Step();
    EXPECT_EQ(calls, (Calls{"r.Enable", "r.Start", "r.Physics", "r.Frame", "r.Late"}));
    EXPECT_TRUE(r->IsActiveAndEnabled());
}

TEST_F(LifecycleTest, ParentActivationCascadesToChildren) {
    SceneObject* parent = SceneObject::Create("p");
    SceneObject* child = SceneObject::Create("c", &parent->GetTransform());
    AddRecorder(child, "c");
    calls.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child's own flag is untouched; only the combined state with its parents changes. That is
    // why a new parent is enough to bring it back.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(calls, (Calls{"c.Disable"}));
    // Moving the child out from under the inactive parent brings it back.
    child->GetTransform().SetParent(nullptr);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_EQ(calls, (Calls{"c.Disable", "c.Enable"}));
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameAndRefsEmptyAfter) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* child = SceneObject::Create("child", &a->GetTransform());
    Recorder* ra = AddRecorder(a, "a");
    AddRecorder(child, "child");
    SceneObject* b = SceneObject::Create("b");
    Recorder* rb = AddRecorder(b, "b");
    Ref<SceneObject> refA(a);
    Ref<Recorder> refChildComp(child->GetComponent<Recorder>());
    // Gets the Start calls out of the way, so the log below holds one ordinary frame followed by
    // the destruction.
    Step();
    calls.clear();

    // b destroys a during its frame: a is still there for the rest of the frame.
    rb->onFrame = [&](Recorder&) {
        Destroy(refA.Get());
        // The reference must stay usable after Destroy, because the object is only marked at this
        // point.
        ASSERT_TRUE(refA);
        EXPECT_TRUE(refA->IsDestroying());
    };
    ra->onFrame = nullptr;
    Step();
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refChildComp);
    // A reference emptied by destruction can still be told from one that was never set.
    EXPECT_FALSE(refA.IsUnset());
    // The late pass still includes a and its child, although a was marked during the frame pass.
    // At the end, both are disabled before either is destroyed, parent first each time.
    Calls expected{"a.Physics", "child.Physics", "b.Physics", "a.Frame", "child.Frame", "b.Frame",
                   "a.Late",    "child.Late",    "b.Late",    "a.Disable", "child.Disable", "a.Destroy",
                   "child.Destroy"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(world().FindObject("child"), nullptr);
}

TEST_F(LifecycleTest, DestroyAfterDelayUsesGameTime) {
    SceneObject* o = SceneObject::Create("a");
    Ref<SceneObject> ref(o);
    Destroy(o, 1.0f);
    // Four frames bring game time to 0.8 s, short of the delay, so the object is not even marked.
    // The fifth reaches 1.0 s and removes it within that same frame.
    Step(4, 0.2f);  // 0.8 s
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->IsDestroying());
    Step(1, 0.2f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentDestroyKeepsObject) {
    SceneObject* o = SceneObject::Create("a");
    Recorder* r = AddRecorder(o, "r");
    Step();
    calls.clear();
    Destroy(r);
    Step();
    // Destroyed before the frame began, the component still runs the whole frame and leaves only
    // at its end. The object itself stays in the world.
    EXPECT_EQ(calls, (Calls{"r.Physics", "r.Frame", "r.Late", "r.Disable", "r.Destroy"}));
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(world().FindObject("a"), nullptr);
}

TEST_F(LifecycleTest, ObjectsCreatedDuringFrameStartNextFrame) {
    SceneObject* spawner = SceneObject::Create("s");
    Recorder* rs = AddRecorder(spawner, "s");
    Step();
    calls.clear();
    // Spawns once: the callback clears itself, so the second frame adds no further object.
    rs->onFrame = [](Recorder& self) {
        AddRecorder(SceneObject::Create("n"), "n");
        self.onFrame = nullptr;
    };
    Step();
    Step();
    // The new component's OnCreate runs inside AddComponent, before its label is set.
    EXPECT_EQ(calls, (Calls{"s.Physics", "s.Frame", "r.Create", "r.Enable", "s.Late", "n.Start", "s.Physics",
                            "n.Physics", "s.Frame", "n.Frame", "s.Late", "n.Late"}));
}

// The method cannot reach a test's locals, so it counts here. SetUp does not reset this, so the
// test that uses it does.
int heardCalls = 0;

class Listener : public SceneComponent {
public:
    void OnHeard(int) { ++heardCalls; }
};

TEST_F(LifecycleTest, SubscriptionsTiedToAComponentEndWhenItIsDestroyed) {
    heardCalls = 0;
    int lambdaCalls = 0;
    Event<int> heard;
    Listener* byMethod = SceneObject::Create("a")->AddComponent<Listener>();
    SceneObject* b = SceneObject::Create("b");
    Listener* byLambda = b->AddComponent<Listener>();
    heard.Add(byMethod, &Listener::OnHeard);
    // A lambda has no component of its own, so the subscription is tied to Life() of the one that
    // should end it.
    heard.Add(byLambda->Life(), [&](int) { ++lambdaCalls; });
    Destroy(byMethod);
    // Destroys the object this time, not the component, so both ways of ending a subscription are
    // covered.
    Destroy(b);
    heard.Raise(1);  // both still there until the end of the frame
    EXPECT_EQ(heardCalls, 1);
    EXPECT_EQ(lambdaCalls, 1);
    Step();
    // The subscriptions are removed from the event, not merely skipped when it is raised.
    EXPECT_EQ(heard.Count(), 0);
    heard.Raise(2);
    EXPECT_EQ(heardCalls, 1);
    EXPECT_EQ(lambdaCalls, 1);

    // The event may go first: the component keeps nothing of it.
    Listener* survivor = SceneObject::Create("c")->AddComponent<Listener>();
    {
        Event<int> shortLived;
        shortLived.Add(survivor, &Listener::OnHeard);
        shortLived.Add(survivor->Life(), [&](int) { ++lambdaCalls; });
    }
    // Destroying the component after its event is gone must not reach back into that event.
    Destroy(&survivor->Object());
    Step();
    EXPECT_EQ(world().FindObject("c"), nullptr);
}

class Finder : public SceneComponent {};

TEST_F(LifecycleTest, FindFirstOfTypeSkipsInactiveAndTemplates) {
    SceneObject* t = world().CreateTemplate("tpl");
    t->AddComponent<Finder>();
    SceneObject* inactive = SceneObject::Create("inactive");
    inactive->SetActive(false);
    inactive->AddComponent<Finder>();
    EXPECT_EQ(FindFirstOfType<Finder>(), nullptr);
    // Passing true adds inactive objects but still leaves templates out, which is why the count
    // below is 2 and not 3.
    EXPECT_EQ(FindFirstOfType<Finder>(true), inactive->GetComponent<Finder>());
    SceneObject* live = SceneObject::Create("live");
    Finder* f = live->AddComponent<Finder>();
    EXPECT_EQ(FindFirstOfType<Finder>(), f);
    EXPECT_EQ(world().FindAllOfType<Finder>(true).size(), 2u);
}

class LateFinder : public Finder {};
class OtherFinder : public Finder {};

TEST_F(LifecycleTest, FindByTypeKeepsCreationOrderAcrossDerivedClasses) {
    // An early search that finds nothing must not fix the answer: the same query succeeds further
    // down.
    EXPECT_EQ(FindFirstOfType<LateFinder>(), nullptr);  // asked before any exists
    SceneObject* older = SceneObject::Create("older");
    SceneObject* middle = SceneObject::Create("middle");
    SceneObject* newer = SceneObject::Create("newer");
    // Components are added in the order n, m, o1, o2, against the age of their objects. The search
    // must return o1, o2, m, n: by creation of the object first, then by place on it.
    Finder* n = newer->AddComponent<Finder>();
    auto* m = middle->AddComponent<OtherFinder>();
    // Added to the oldest object last: still first, and in its place on the object.
    auto* o1 = older->AddComponent<LateFinder>();
    Finder* o2 = older->AddComponent<Finder>();
    EXPECT_EQ(FindFirstOfType<Finder>(), o1);
    EXPECT_EQ(FindFirstOfType<LateFinder>(), o1);
    EXPECT_EQ(world().FindAllOfType<Finder>(), (std::vector<Finder*>{o1, o2, m, n}));

    Destroy(older);  // asked for: no longer found, though it lives to the end of the frame
    // With older marked, the first match moves on to the next object by age, which holds a derived
    // class.
    EXPECT_EQ(FindFirstOfType<Finder>(), m);
    Step();
    Destroy(m);
    Step();
    // Removing a derived component must also take it out of searches for its base.
    EXPECT_EQ(world().FindAllOfType<Finder>(), (std::vector<Finder*>{n}));
    EXPECT_EQ(FindFirstOfType<OtherFinder>(), nullptr);

    // After a reset, searches must not return objects of the old world, and new ones must be found
    // again by their base type.
    World::Reset();
    EXPECT_EQ(FindFirstOfType<Finder>(), nullptr);
    auto* again = SceneObject::Create("again")->AddComponent<OtherFinder>();
    EXPECT_EQ(FindFirstOfType<Finder>(), again);
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivorsAndRaisesEvent) {
    std::vector<std::pair<std::string, LoadSceneMode>> loaded;
    SceneManager::SceneLoaded().Add(
        [&](const std::string& name, LoadSceneMode mode) { loaded.emplace_back(name, mode); });
    SceneManager::RegisterScene("Arena", [](const std::string&) {
        SceneObject::Create("arenaObject");
        return true;
    });
    SceneManager::RegisterScene("Extra", [](const std::string&) {
        SceneObject::Create("extraObject");
        return true;
    });
    SceneObject* keeper = SceneObject::Create("keeper");
    SceneObject* keeperChild = SceneObject::Create("keeperChild", &keeper->GetTransform());
    // The flag is set on a child, yet its parent has to survive as well, since the child hangs
    // under it.
    keeperChild->SetSurviveSceneLoads();
    Ref<SceneObject> gone(SceneObject::Create("gone"));

    // No frame is running here, so the load is finished when the call returns and gone can be
    // checked at once.
    SceneManager::LoadScene("Arena");
    EXPECT_FALSE(gone);
    EXPECT_NE(world().FindObject("keeper"), nullptr);
    EXPECT_NE(world().FindObject("keeperChild"), nullptr);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Arena");

    // Inside a frame the load waits for the end of it.
    auto* r = AddRecorder(keeper, "k");
    r->onFrame = [](Recorder& self) {
        SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
        EXPECT_TRUE(SceneManager::IsLoadPending());
        self.onFrame = nullptr;
    };
    Step();
    EXPECT_NE(world().FindObject("arenaObject"), nullptr);
    // An additive load keeps the objects of the earlier scene and leaves the active scene name as
    // it was.
    EXPECT_NE(world().FindObject("extraObject"), nullptr);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Arena");
    using Loaded = std::vector<std::pair<std::string, LoadSceneMode>>;
    // One event per load, in order and with its mode. The additive load is reported although it
    // does not change the active scene.
    EXPECT_EQ(loaded, (Loaded{{"Arena", LoadSceneMode::Single}, {"Extra", LoadSceneMode::Additive}}));

    LogCapture log;
    // An unregistered name is reported as an error before anything is unloaded, so the current
    // scene stays in place.
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
    EXPECT_NE(world().FindObject("arenaObject"), nullptr);
}

TEST_F(LifecycleTest, TimeFactsFollowTheClockAndScale) {
    Step(3, 0.1f);
    EXPECT_EQ(Time::FrameCount(), 3);
    EXPECT_NEAR(Time::TimeSinceStart(), 0.3, 1e-6);
    // The scale affects only the frames that follow: game time goes from 0.3 by 2 * 0.05 to 0.4,
    // while unscaled time goes by 2 * 0.1 to 0.5.
    Time::SetTimeScale(0.5f);
    Step(2, 0.1f);
    EXPECT_NEAR(Time::DeltaTime(), 0.05f, 1e-6);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 0.1f, 1e-6);
    EXPECT_NEAR(Time::TimeSinceStart(), 0.4, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 0.5, 1e-6);
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 0.5, 1e-6);
    Time::SetTimeScale(1);
}

TEST_F(LifecycleTest, ApplicationFactsAndQuit) {
    const char* argv[] = {"arena-server", "-gameServerStart", "-gameServerPort", "7770"};
    Application::SetCommandLine(4, argv);
    // The program name counts as an argument, so the port is at index 3.
    EXPECT_EQ(Application::CommandLineArgs().size(), 4u);
    EXPECT_EQ(Application::CommandLineArgs()[3], "7770");
    EXPECT_FALSE(Application::IsQuitRequested());
    // Quitting only records the request and the exit code; the call returns and the process goes
    // on.
    Application::Quit(3);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 3);
}


// Dirties every static of the objects, scenes, frame loop, time and application, then expects
// the one reset to have put each back.
TEST_F(LifecycleTest, ResetEngineStartsEveryEngineStaticOver) {
    // Counts its own renders, which shows from outside the engine whether the frame loop still
    // calls it after the reset.
    struct Counting : EngineSystem {
        int renders = 0;
        void Render() override { ++renders; }
    } system;
    FrameLoop::AddSystem(&system);
    SceneManager::RegisterScene("Left", [](const std::string&) { return true; });
    SceneManager::LoadScene("Left");
    SceneObject::Create("left")->AddComponent<Recorder>();
    Time::SetTimeScale(0.5f);
    Application::SetTargetFrameRate(5);
    Application::Quit(2);
    // 0.03 s is one fixed step of 0.02 s with 0.01 s left over. If that remainder outlived the
    // reset, the single 0.01 s frame below would complete a step.
    Step(3, 0.01f);  // also leaves part of a fixed step in the accumulator

    testing::ResetEngine();
    EXPECT_EQ(world().ObjectCount(), 0u);
    EXPECT_FALSE(SceneManager::HasScene("Left"));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "");
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_FALSE(Application::IsQuitRequested());
    // Drops what the recorder from before the reset has logged, so that only the fresh one is
    // compared.
    calls.clear();
    SceneObject::Create("fresh")->AddComponent<Recorder>();
    Step(1, 0.01f);  // on the manual clock, with no step owed from before the reset
    // Still the three renders of the frames before the reset: the system is no longer in the loop.
    EXPECT_EQ(system.renders, 3);
    EXPECT_EQ(Time::FrameCount(), 1);
    // The missing r.Physics is the proof that the accumulator started again from zero.
    EXPECT_EQ(calls, (Calls{"r.Create", "r.Enable", "r.Start", "r.Frame", "r.Late"}));
}
}  // namespace
}  // namespace arena
