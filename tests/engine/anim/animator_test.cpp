/*
 * Runs an Animator on a small four-state controller and checks its parameters, transitions and
 * clock. The fixture builds the controller in code and attaches it to a new object, and tests then
 * write parameters and call Step, which is where transitions are taken. Parameters are reached by
 * name or by an id shared between controllers, and bad names are logged and ignored. Most tests
 * step the animator directly, while the last lets the frame loop do it to check that ordinary
 * frames advance the state.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

using Type = AnimatorParameterType;
using Mode = AnimatorConditionMode;

// A from of "*" matches whatever state is current. With afterLength set and no conditions, as on
// the way out of Attack, time alone triggers the move.
AnimatorTransition Transition(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                              bool afterLength = false) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.afterLength = afterLength;
    return t;
}

// The threshold matters to Greater and Less; the If and IfNot conditions here leave it at 0.
AnimatorCondition When(std::string parameter, Mode mode, float threshold = 0) {
    AnimatorCondition c;
    c.parameter = std::move(parameter);
    c.mode = mode;
    c.threshold = threshold;
    return c;
}

/// The character's machine in small: dead from anywhere, run above a speed, attack on a trigger
/// for the clip's length and back.
class AnimatorTest : public EngineTest {
protected:
    // Parameters and states go in before the transitions that name them, and the finished
    // controller is validated before an animator gets it. The animator holds a pointer to the
    // fixture's controller, so edits to that member would reach it too.
    void SetUp() override {
        EngineTest::SetUp();
        controller.SetName("Hero");
        auto param = [&](std::string name, Type type, float value = 0) {
            AnimatorParameter p;
            p.name = std::move(name);
            p.type = type;
            p.defaultValue = value;
            controller.parameters.push_back(p);
        };
        param("IsDead", Type::Bool);
        param("MoveSpeed", Type::Float);
        // The non-zero default lets a test tell a real default from a plain zeroed value.
        param("ActionID", Type::Int, 2);
        param("Attack", Type::Trigger);
        auto state = [&](std::string name, float length, bool loop) {
            AnimatorState s;
            s.name = std::move(name);
            s.length = length;
            s.loop = loop;
            controller.states.push_back(s);
        };
        // Idle is listed first and is also the state the animator starts in.
        state("Idle", 1, true);
        state("Run", 0.5f, true);
        state("Attack", 0.4f, false);
        state("Dead", 1, false);
        // Run is entered above 0.1 and left below 0.1, so at exactly 0.1 neither transition fires
        // and the current state stays.
        controller.transitions = {
            Transition("*", "Dead", {When("IsDead", Mode::If)}),
            Transition("Dead", "Idle", {When("IsDead", Mode::IfNot)}),
            Transition("Idle", "Attack", {When("Attack", Mode::If)}),
            Transition("Attack", "Idle", {}, true),
            Transition("Idle", "Run", {When("MoveSpeed", Mode::Greater, 0.1f)}),
            Transition("Run", "Idle", {When("MoveSpeed", Mode::Less, 0.1f)}),
        };
        ASSERT_TRUE(controller.Validate().empty());
        animator = SceneObject::Create("model")->AddComponent<Animator>();
        animator->controller = &controller;
    }
    AnimatorController controller;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersKeepTheirValuesAndStartAtTheirDefaults) {
    // The start state can be read before any Step has run.
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->GetInteger("ActionID"), 2);
    EXPECT_FALSE(animator->GetBool("IsDead"));
    animator->SetBool("IsDead", true);
    animator->SetFloat("MoveSpeed", 2.5f);
    animator->SetInteger("ActionID", -7);
    EXPECT_TRUE(animator->GetBool("IsDead"));
    EXPECT_FLOAT_EQ(animator->GetFloat("MoveSpeed"), 2.5f);
    EXPECT_EQ(animator->GetInteger("ActionID"), -7);
    EXPECT_TRUE(animator->HasParameter("Attack"));
    EXPECT_FALSE(animator->HasParameter("attack")) << "names match exactly";
}

TEST_F(AnimatorTest, UnknownNamesAndWrongTypesWarnOncePerNameAndChangeNothing) {
    // The capture must exist before the first bad call, since each warning comes only once.
    LogCapture log;
    // Each round makes four bad calls on three names, as IsGround is both written and read. Twelve
    // calls must still give just three warnings.
    for (int frame = 0; frame < 3; ++frame) {
        animator->SetBool("IsGround", true);  // written every frame by movement code
        EXPECT_FALSE(animator->GetBool("IsGround"));
        animator->SetFloat("IsDead", 1);  // a bool written as a float
        animator->Play("Swim");
    }
    EXPECT_FALSE(animator->GetBool("IsDead"));
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no parameter \"IsGround\" in controller 'Hero'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a Float parameter: \"IsDead\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no state \"Swim\""));

    // Without a controller every name is unknown, and nothing breaks.
    auto* bare = SceneObject::Create("bare")->AddComponent<Animator>();
    bare->SetTrigger("Attack");
    bare->Step(0.1f);
    EXPECT_EQ(bare->CurrentState(), nullptr);
    EXPECT_TRUE(bare->CurrentPose().empty());
}

TEST_F(AnimatorTest, ParametersByIdFollowEachControllersOwnOrder) {
    // ParameterId is static and needs no controller, so even IsGround, which Hero lacks, gets an
    // id.
    const int speed = Animator::ParameterId("MoveSpeed");
    const int dead = Animator::ParameterId("IsDead");
    const int ground = Animator::ParameterId("IsGround");
    EXPECT_EQ(Animator::ParameterId("MoveSpeed"), speed) << "one id per name";
    EXPECT_NE(speed, dead);

    animator->SetFloat(speed, 2.5f);
    animator->SetBool(dead, true);
    EXPECT_FLOAT_EQ(animator->GetFloat("MoveSpeed"), 2.5f) << "the id and the name reach one value";
    EXPECT_TRUE(animator->GetBool(dead));
    EXPECT_EQ(animator->GetInteger(Animator::ParameterId("ActionID")), 2) << "its default";

    // Another controller with the parameters in another order, and one of them missing.
    AnimatorController other;
    // The first parameter here is IsGround, where Hero has IsDead, and both are bools. An id tied
    // to a position in one controller would therefore write the wrong value without any type
    // warning.
    other.SetName("Other");
    for (auto [name, type] : {std::pair{"IsGround", Type::Bool}, std::pair{"MoveSpeed", Type::Float}}) {
        AnimatorParameter p;
        p.name = name;
        p.type = type;
        other.parameters.push_back(p);
    }
    LogCapture log;
    animator->controller = &other;
    // MoveSpeed was 2.5 under Hero; swapping the pointer drops that value.
    EXPECT_FLOAT_EQ(animator->GetFloat(speed), 0) << "a new controller starts from its defaults";
    // Two of the four writes are refused in each round, six in all, yet only two warnings may
    // appear. The refused bool write must also leave MoveSpeed at 1.5.
    for (int frame = 0; frame < 3; ++frame) {
        animator->SetBool(ground, true);
        animator->SetFloat(speed, 1.5f);
        animator->SetBool(dead, true);   // not in this controller
        animator->SetBool(speed, true);  // a float written as a bool
    }
    EXPECT_TRUE(animator->GetBool("IsGround"));
    EXPECT_FLOAT_EQ(animator->GetFloat("MoveSpeed"), 1.5f);
    EXPECT_FALSE(animator->GetBool(dead));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2) << "once per name and controller, as by name";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no parameter \"IsDead\" in controller 'Other'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a Bool parameter: \"MoveSpeed\""));
    // Ids below and far beyond the range must neither crash nor disturb a stored value.
    animator->SetFloat(-1, 3);  // no such id: ignored
    animator->SetFloat(1 << 20, 3);
    EXPECT_FLOAT_EQ(animator->GetFloat(speed), 1.5f);
}

TEST_F(AnimatorTest, ConditionsMoveBetweenStatesAndAnyStateDoesNotReenter) {
    animator->SetFloat("MoveSpeed", 0.1f);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "Greater is strict";
    animator->SetFloat("MoveSpeed", 3);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    animator->SetFloat("MoveSpeed", 0);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");

    animator->SetBool("IsDead", true);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Dead");
    // Ten steps of 0.1 give 1.0 s. The 0.02 step that entered Dead is not counted, as 1.02 would
    // miss the tolerance. IsDead is still set throughout, so re-entering through "*" would keep
    // restarting the clock.
    for (int i = 0; i < 10; ++i) animator->Step(0.1f);
    EXPECT_NEAR(animator->StateTime(), 1.0f, 1e-4f) << "staying dead keeps the state running";
    // Dead is 1 s long, so its normalized time equals its time in seconds.
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), animator->StateTime())
        << "a held state grows past its length";
    animator->SetBool("IsDead", false);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, TriggerIsConsumedByOneTransitionAndWaitsUntilOneCanTakeIt) {
    animator->SetTrigger("Attack");
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_FALSE(animator->GetTrigger("Attack")) << "consumed";
    // Attack lasts 0.4 s: at 0.3 it must hold, and the next 0.1 reaches the length and releases
    // it.
    animator->Step(0.3f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    animator->Step(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "back after the clip's length";
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "one set, one attack";

    // Set while running: no transition from Run tests it, so it stays set until Idle.
    animator->SetFloat("MoveSpeed", 3);
    animator->Step(0.02f);
    animator->SetTrigger("Attack");
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_TRUE(animator->GetTrigger("Attack"));
    animator->SetFloat("MoveSpeed", 0);
    // Two steps are needed: the first goes from Run to Idle, the second lets Idle take the waiting
    // trigger.
    animator->Step(0.02f);
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");

    // Play leaves Attack at once, without waiting for its length.
    animator->Play("Idle");
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    animator->Step(0.02f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, PlayEntersAStateFromItsStartAndFramesAdvanceIt) {
    FrameLoop::StepFrames(5, 0.1f);
    EXPECT_NEAR(animator->StateTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(animator->NormalizedTime(), 0.5f, 1e-4f);
    // Five more frames of 0.1 s at double speed add 1.0 s to the first 0.5 s. Idle loops, so 1.5
    // wraps to 0.5, unlike Dead, which does not loop and keeps growing.
    animator->speed = 2;
    FrameLoop::StepFrames(5, 0.1f);
    EXPECT_NEAR(animator->NormalizedTime(), 0.5f, 1e-4f) << "1.5 s into a 1 s loop";
    animator->Play("Idle");
    EXPECT_EQ(animator->StateTime(), 0) << "again from the start";
    // No trigger is set, so Play reaches the state without any transition.
    animator->Play("Attack");
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
}

}  // namespace
}  // namespace arena::testing
