// Engine overhead of the object model: cloning, frame hooks, routines.
#include <benchmark/benchmark.h>

#include "engine/app/frame_loop.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena {

// Together the described fields cover an int, a float, a string and an object reference, so
// cloning this component involves four kinds of field.
class BenchA : public SceneComponent {
    ARENA_OBJECT(BenchA, SceneComponent)
public:
    int hp = 100;
    float speed = 5;
    std::string title = "unit";
    Ref<SceneObject> target;
    static void Describe(Fields<BenchA>& f) {
        f("hp", &BenchA::hp)("speed", &BenchA::speed)("title", &BenchA::title)("target", &BenchA::target);
    }
};
ARENA_REGISTER(BenchA)

class BenchB : public SceneComponent {
    ARENA_OBJECT(BenchB, SceneComponent)
public:
    Vector3 offset;
    bool flag = true;
    // Only flag is described; offset is a plain member that the field list leaves out.
    static void Describe(Fields<BenchB>& f) { f("flag", &BenchB::flag); }
};
ARENA_REGISTER(BenchB)

class Ticker : public SceneComponent {
public:
    int ticks = 0;

protected:
    void OnFrame() override { ++ticks; }
};

namespace {

// Each benchmark below calls this first and World::Reset last, so objects left over from one run
// do not add to the cost of the next.
void Fresh() { testing::ResetEngine(); }

// A template of 10 objects (root + 9 children) with 3 components each.
void CloneTemplate(benchmark::State& state) {
    Fresh();
    SceneObject* tpl = World::Get().CreateTemplate("Squad");
    std::vector<SceneObject*> all{tpl};
    // The nine children hang directly under the root, so the hierarchy is one level deep.
    for (int i = 0; i < 9; ++i) all.push_back(World::Get().CreateObject("m", &tpl->GetTransform()));
    for (SceneObject* o : all) {
        // The first BenchA on each object refers to all[1], the first child, so a clone deals with
        // ten references that point inside the template itself.
        o->AddComponent<BenchA>()->target = all[1];
        o->AddComponent<BenchB>();
        o->AddComponent<BenchA>();
    }
    std::vector<SceneObject*> made;
    for (auto _ : state) {
        made.push_back(World::Get().Clone(*tpl, {1, 2, 3}, Quaternion::Identity()));
        // Clones pile up to 256 (2,560 objects) and are then destroyed with the timer paused. That
        // bounds the number of live objects and keeps their destruction out of the cloning figure.
        if (made.size() == 256) {
            state.PauseTiming();
            for (SceneObject* m : made) World::Get().Destroy(m);
            World::Get().ProcessDestroys();
            // The pointers are dead once the destroys have been processed, so the list must be
            // emptied before the next clone is added.
            made.clear();
            state.ResumeTiming();
        }
    }
    World::Reset();
}
BENCHMARK(CloneTemplate)->Unit(benchmark::kMicrosecond);

// The whole frame loop with 1,000 objects with one frame-hook component each (hooks are trivial).
void FrameWithThousandObjects(benchmark::State& state) {
    Fresh();
    for (int i = 0; i < 1000; ++i) SceneObject::Create("o")->AddComponent<Ticker>();
    // One frame passes untimed, so whatever new objects cost on their first frame stays out of the
    // figure.
    FrameLoop::StepFrames(1, 0.0f);
    for (auto _ : state) FrameLoop::StepFrames(1, 0.0f);
    World::Reset();
}
BENCHMARK(FrameWithThousandObjects)->Unit(benchmark::kMicrosecond);

class RoutineHost : public SceneComponent {
public:
    TimedRoutine Short() { co_await NextFrame(); }
};

// Starting 10,000 routines, waiting one frame, and finishing them.
void TenThousandRoutines(benchmark::State& state) {
    Fresh();
    auto* host = SceneObject::Create("host")->AddComponent<RoutineHost>();
    FrameLoop::StepFrames(1, 0.02f);
    for (auto _ : state) {
        // Every routine suspends once at NextFrame. The step below lets this batch finish, so
        // routines do not pile up from one iteration to the next.
        for (int i = 0; i < 10000; ++i) host->StartRoutine(host->Short());
        FrameLoop::StepFrames(1, 0.0f);
    }
    World::Reset();
}
BENCHMARK(TenThousandRoutines)->Unit(benchmark::kMillisecond);

// Destroying N objects (one component each) in one pass: ask for all, then carry it out.
// The cost per object should not grow with N.
void DestroyObjects(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    std::vector<SceneObject*> made;
    made.reserve(static_cast<size_t>(n));
    for (auto _ : state) {
        // Creating the objects and running their first frame happen with the timer paused; only
        // the requests and the pass that carries them out are timed.
        state.PauseTiming();
        made.clear();
        for (int i = 0; i < n; ++i) {
            made.push_back(SceneObject::Create("o"));
            made.back()->AddComponent<BenchB>();
        }
        FrameLoop::StepFrames(1, 0.0f);
        state.ResumeTiming();
        for (SceneObject* o : made) World::Get().Destroy(o);
        World::Get().ProcessDestroys();
    }
    // Counting objects rather than passes gives a rate per object, which can be compared directly
    // between 1,000, 4,000 and 16,000.
    state.SetItemsProcessed(state.iterations() * n);
    World::Reset();
}
BENCHMARK(DestroyObjects)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

class Rare : public SceneComponent {};

// Finding the few components of one type among 10,000 objects of other types.
void FindByTypeAmongMany(benchmark::State& state) {
    Fresh();
    for (int i = 0; i < 10000; ++i) {
        SceneObject* o = SceneObject::Create("o");
        o->AddComponent<BenchB>();
        o->AddComponent<Ticker>();
    }
    // Four matches stand among 10,004 objects that carry 20,004 added components.
    for (int i = 0; i < 4; ++i) SceneObject::Create("rare")->AddComponent<Rare>();
    size_t found = 0;
    for (auto _ : state) {
        // The comparison adds 1 and the list below adds 4, so found grows by 5 an iteration; using
        // it after the loop keeps the searches from being optimised away.
        found += World::Get().FindFirstOfType<Rare>() != nullptr;
        found += World::Get().FindAllOfType<Rare>().size();
    }
    benchmark::DoNotOptimize(found);
    World::Reset();
}
BENCHMARK(FindByTypeAmongMany)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
