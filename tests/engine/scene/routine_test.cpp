/*
 * Runs routines written as coroutines on a hand-stepped clock and checks in which frame, in which
 * slot and in what order their parts resume. The routines append short marks to one shared trace,
 * many of them with the frame number, and the tests compare that trace with an expected list.
 * SetUp steps one frame and clears the trace, so a routine started by a test begins at frame 1 and
 * its first later resume comes in frame 2. The runner's late@ marks show where the late slot
 * falls, and tests that do not care about them filter them out.
 */
#include <string>
#include <vector>

#include "tests/engine/scene/scene_fixture.h"

namespace arena {
namespace {

std::vector<std::string> trace;

class Runner : public SceneComponent {
public:
    TimedRoutine Waits(float seconds) {
        trace.push_back("begin@" + std::to_string(Time::FrameCount()));
        co_await WaitSeconds(seconds);
        trace.push_back("end@" + std::to_string(Time::FrameCount()));
    }
    TimedRoutine RealWait(float seconds) {
        co_await WaitRealSeconds(seconds);
        trace.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    TimedRoutine FrameThenEnd() {
        co_await NextFrame();
        trace.push_back("next@" + std::to_string(Time::FrameCount()));
        co_await EndOfFrame();
        trace.push_back("endOfFrame@" + std::to_string(Time::FrameCount()));
        co_await EndOfFrame();
        trace.push_back("endOfFrame@" + std::to_string(Time::FrameCount()));
    }
    TimedRoutine Inner(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame();
            trace.push_back("inner" + std::to_string(i));
        }
    }
    TimedRoutine Outer() {
        trace.push_back("outer-start");
        co_await Inner(2);
        trace.push_back("outer-after");
        co_await Inner(0);
        trace.push_back("outer-done");
    }
    TimedRoutine Forever(std::string name) {
        // The destructor runs when the coroutine frame is destroyed, so freeing the frame becomes
        // visible in the trace. The loop below has no exit, so only ending the routine from
        // outside can produce this mark.
        struct Mark {
            std::string n;
            ~Mark() { trace.push_back(n + "-frame-freed"); }
        } mark{name};
        for (;;) {
            trace.push_back(name);
            co_await NextFrame();
        }
    }
    TimedRoutine StopsItself() {
        co_await NextFrame();  // the handle is known once StartRoutine has returned
        trace.push_back("self-1");
        StopRoutine(self);
        trace.push_back("self-2");  // runs on until the next wait
        co_await NextFrame();
        trace.push_back("never");
    }
    TimedRoutine DestroysOwnObject() {
        co_await NextFrame();
        Destroy(&Object());
        // This still runs on the component after Destroy, so destruction has to wait until the
        // routine has given up control. Disabling in the same frame also keeps the late@ mark out
        // of the trace, which the test expects to be empty.
        SetEnabled(false);
        co_await NextFrame();
        trace.push_back("never");
    }
    RoutineHandle self;

protected:
    void OnLateFrame() override { trace.push_back("late@" + std::to_string(Time::FrameCount())); }
};

class RoutineTest : public testing::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        trace.clear();
        runner = SceneObject::Create("runner")->AddComponent<Runner>();
        Step();  // the runner has started; frame 1 is done
        trace.clear();
    }
    Runner* runner = nullptr;
    // Keeps the marks that do not start with the prefix; rfind from position 0 can match only at
    // the very start.
    std::vector<std::string> Without(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& t : trace)
            if (t.rfind(prefix, 0) != 0) out.push_back(t);
        return out;
    }
};

TEST_F(RoutineTest, WaitSecondsResumesOnTheFirstFrameAtOrPastTheTime) {
    struct Case {
        float wait, dt;
        int endFrame;
    };
    // Started between frames 1 and 2; frame k ends at time k*dt.
    for (Case c : {Case{0.3f, 0.1f, 4}, Case{0.25f, 0.1f, 4}, Case{0.0f, 0.1f, 2}, Case{1.0f, 0.02f, 51}}) {
        // Every case expects begin@1, so the world and the frame count have to start afresh each
        // time.
        SetUp();
        runner->StartRoutine(runner->Waits(c.wait));
        // SetUp's own step took 0.02 s, so a 0.25 s wait is due at 0.27 s. Frames 2, 3 and 4 end
        // at 0.12, 0.22 and 0.32 s, which makes frame 4 the first one past it.
        Step(60, c.dt);
        auto got = Without("late");
        ASSERT_EQ(got.size(), 2u) << c.wait;
        EXPECT_EQ(got[0], "begin@1");
        EXPECT_EQ(got[1], "end@" + std::to_string(c.endFrame)) << "wait " << c.wait << " dt " << c.dt;
        TearDown();
    }
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleButRealTimeWaitsDoNot) {
    Time::SetTimeScale(0);
    runner->StartRoutine(runner->Waits(0.1f));
    runner->StartRoutine(runner->RealWait(0.1f));
    // Frames 2 to 6. Real time gains 0.05 s a frame whatever the scale is, so 0.1 s is reached in
    // frame 3.
    Step(5, 0.05f);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"begin@1", "real@3"}));
    Time::SetTimeScale(1);
    // Game time stood still at 0.02 s, so the wait ends at 0.12 s: frame 8.
    Step(2, 0.05f);
    EXPECT_EQ(Without("late").back(), "end@8");
}

TEST_F(RoutineTest, NextFrameAndEndOfFrameSlots) {
    runner->StartRoutine(runner->FrameThenEnd());
    Step(3);
    // An EndOfFrame awaited while already in that slot waits for the slot of the following frame,
    // hence frame 3 and not 2 twice.
    EXPECT_EQ(trace, (std::vector<std::string>{"next@2", "late@2", "endOfFrame@2", "late@3", "endOfFrame@3",
                                               "late@4"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineRunsItToTheEnd) {
    runner->StartRoutine(runner->Outer());
    // No frame has been stepped yet: StartRoutine itself runs the body up to its first wait.
    EXPECT_EQ(trace, (std::vector<std::string>{"outer-start"}));
    Step(3);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"outer-start", "inner0", "inner1", "outer-after", "outer-done"}));
    EXPECT_EQ(world().Routines().Count(), 0u);
}

TEST_F(RoutineTest, StopByHandleEndsOnlyThatRoutine) {
    RoutineHandle a = runner->StartRoutine(runner->Forever("a"));
    runner->StartRoutine(runner->Forever("b"));
    Step();
    runner->StopRoutine(a);
    EXPECT_FALSE(world().Routines().IsRunning(a));
    Step();
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"a", "b", "a", "b", "a-frame-freed", "b"}));
}

TEST_F(RoutineTest, RoutineCanStopItself) {
    runner->self = runner->StartRoutine(runner->StopsItself());
    Step(3);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"self-1", "self-2"}));
    EXPECT_EQ(world().Routines().Count(), 0u);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectEndsItsRoutines) {
    runner->StartRoutine(runner->Forever("f"));
    runner->Object().SetActive(false);
    // No Step in between, so deactivating frees the coroutine frame at once.
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"f", "f-frame-freed"}));
    runner->Object().SetActive(true);
    trace.clear();
    runner->StartRoutine(runner->DestroysOwnObject());
    Step(3);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(world().Routines().Count(), 0u);
    EXPECT_EQ(world().FindObject("runner"), nullptr);
}

}  // namespace
}  // namespace arena
