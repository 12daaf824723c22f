/*
 * Checks where named axes and buttons get their answers: from values written by code, from the
 * device, or from key bindings that replace the device's buttons. The fixture installs the input
 * system and the device bindings before each test; a test then writes state, steps frames and
 * compares the reads. Button edges depend on the frame counter, so the order of write, step and
 * read matters throughout. The source is chosen when a value is read, so values written earlier
 * show up as soon as the source switches.
 */
#include "src/input/input_manager.h"

#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "src/core/static_reset.h"
#include "src/input/input_setting_manager.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

class InputManagerTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Install();
        InputManager::AddDeviceBindings();
    }
    void Step(int frames = 1) { FrameLoop::StepFrames(frames, 0.1f); }
    // Can only go forward: with the counter already at or past `frame` it steps nothing.
    void StepTo(int frame) {
        while (Time::FrameCount() < frame) Step();
    }

    InputSettingManager* MakeSettings(std::vector<InputSetting> settings) {
        SceneObject* o = World::Get().CreateObject("Input Settings");
        o->SetActive(false);  // fields are authored before the component is created
        auto* m = o->AddComponent<InputSettingManager>();
        m->settings = std::move(settings);
        // Activation runs the component's start-up, which by then finds the list filled. A second
        // manager made this way is already marked for destruction when the call returns.
        o->SetActive(true);
        return m;
    }
};

struct ButtonFrame {
    bool held, down, up;
};

// Compares the three reads within one frame, because they vary independently: a press and release
// in one frame gives down and up with held false.
void ExpectButton(const std::string& name, ButtonFrame expected) {
    const int frame = static_cast<int>(Time::FrameCount());
    EXPECT_EQ(InputManager::GetButton(name), expected.held) << name << " frame " << frame;
    EXPECT_EQ(InputManager::GetButtonDown(name), expected.down) << name << " frame " << frame;
    EXPECT_EQ(InputManager::GetButtonUp(name), expected.up) << name << " frame " << frame;
}

TEST_F(InputManagerTest, SimulatedAxisRawIsTheSignOfTheValue) {
    InputManager::useMobileInputOnNonMobile = true;
    struct Case {
        float value, smooth, raw;
    };
    // The raw read drops the magnitude: -0.01 already reads as -1, so there is no dead zone, and
    // only 0 stays 0.
    const Case cases[] = {{0.3f, 0.3f, 1}, {-0.01f, -0.01f, -1}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}};
    for (const auto& c : cases) {
        InputManager::SetAxis("Horizontal", c.value);
        EXPECT_EQ(InputManager::GetAxis("Horizontal", false), c.smooth) << c.value;
        EXPECT_EQ(InputManager::GetAxis("Horizontal", true), c.raw) << c.value;
    }
    InputManager::SetAxisNegative("Vertical");
    EXPECT_EQ(InputManager::GetAxis("Vertical", false), -1);
    InputManager::SetAxisPositive("Vertical");
    EXPECT_EQ(InputManager::GetAxis("Vertical", false), 1);
    InputManager::SetAxisZero("Vertical");
    EXPECT_EQ(InputManager::GetAxis("Vertical", true), 0);
    EXPECT_EQ(InputManager::GetAxis("Never written", true), 0);
}

TEST_F(InputManagerTest, SimulatedPressReportsDownInTheNextFrameOnly) {
    InputManager::useMobileInputOnNonMobile = true;
    // An edge shows in the frame after its write, so a start value of -1 would look like a press
    // in frame 0; -5 is far enough back to match no frame.
    for (int frame = 0; frame <= 10; ++frame) {
        StepTo(frame);
        ExpectButton("Jump", {false, false, false});  // never written: the -5 start reports nothing
    }
    InputManager::SetButtonDown("Jump");  // written in frame 10
    ExpectButton("Jump", {true, false, false});
    Step();
    ExpectButton("Jump", {true, true, false});
    InputManager::SetButtonDown("Jump");  // pressed again while held: no second went-down
    Step();
    ExpectButton("Jump", {true, false, false});
    InputManager::SetButtonUp("Jump");  // frame 12
    Step();
    ExpectButton("Jump", {false, false, true});
    Step();
    ExpectButton("Jump", {false, false, false});
}

// Both writes fall in the same frame, so the next one reports both edges, while held follows the
// later write. A tap shorter than a frame is therefore not lost.
TEST_F(InputManagerTest, SimulatedPressAndReleaseInOneFrameReportBothNextFrame) {
    InputManager::useMobileInputOnNonMobile = true;
    StepTo(10);
    InputManager::SetButtonDown("Dash");
    InputManager::SetButtonUp("Dash");
    InputManager::SetButtonUp("Reload");  // a release without a press still reports went-up
    Step();
    ExpectButton("Dash", {false, true, true});
    ExpectButton("Reload", {false, false, true});
}

TEST_F(InputManagerTest, SourceSelectionSwitchesAllReadsAtOnce) {
    // The two sources are made to disagree, so each read shows which one answered: D pulls the
    // axis to 1 and the written value is -0.5, Jump is pressed on the device and Fire1 in the
    // simulation.
    Input::SetKey(KeyCode::D, true);
    Input::SetKey(KeyCode::Space, true);
    InputManager::SetAxis("Horizontal", -0.5f);
    InputManager::SetButtonDown("Fire1");
    Input::SetMousePosition({12, 34});
    // Puts both presses in their went-down frame. No step follows, so the same edges can be
    // expected in each mode below.
    Step();

    // Desktop: the device answers.
    EXPECT_EQ(InputManager::GetAxis("Horizontal", true), 1);
    // The smoothed axis has had one frame of 0.1 s and reached 0.3, a rate of 3 per second, while
    // the raw one is at 1 at once.
    EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0.3f, 1e-5f);
    ExpectButton("Jump", {true, true, false});
    ExpectButton("Fire1", {false, false, false});

    // Forced (or on a mobile platform): the simulated values, for all five reads.
    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 sets the flag alone and mode 1 the platform alone, which shows that either is
        // enough.
        InputManager::useMobileInputOnNonMobile = mode == 0;
        Application::SetMobilePlatform(mode == 1);
        EXPECT_TRUE(InputManager::UsesSimulatedInput());
        EXPECT_EQ(InputManager::GetAxis("Horizontal", true), -1);
        EXPECT_EQ(InputManager::GetAxis("Horizontal", false), -0.5f);
        ExpectButton("Jump", {false, false, false});
        ExpectButton("Fire1", {true, true, false});
        EXPECT_EQ(InputManager::MousePosition(), Vector3(12, 34, 0)) << "the pointer is the device's";
    }
}

TEST_F(InputManagerTest, KeyBindingsReplaceTheNamedDeviceButtons) {
    EXPECT_FALSE(InputManager::HasInputSetting());
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::None);
    MakeSettings(
        {{"Jump", KeyCode::J}, {"Reload", KeyCode::E}, {"Jump", KeyCode::K}, {"Fire1", KeyCode::None}});
    ASSERT_TRUE(InputManager::HasInputSetting());
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::K) << "the later entry wins";
    // None is the answer for a name without an entry as well as for one bound to None, and the
    // button reads below treat both as not pressed.
    EXPECT_EQ(InputManager::GetInputKeyCode("Dash"), KeyCode::None);

    // "Dash" (left shift) and "Jump" (space) exist in the device map, but the bindings decide.
    Input::SetKey(KeyCode::LeftShift, true);
    Input::SetKey(KeyCode::Space, true);
    Input::SetKey(KeyCode::K, true);
    Input::SetMouseButton(0, true);
    Step();
    ExpectButton("Dash", {false, false, false});
    ExpectButton("Jump", {true, true, false});
    ExpectButton("Fire1", {false, false, false});  // bound to no key
    Input::SetKey(KeyCode::K, false);
    Step();
    ExpectButton("Jump", {false, false, true});
}

TEST_F(InputManagerTest, SecondSettingManagerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    InputSettingManager* first = MakeSettings({{"Jump", KeyCode::J}});
    InputSettingManager* second = MakeSettings({{"Jump", KeyCode::K}});
    // The duplicate is only marked here, so its pointer can still be read; it is not touched again
    // after the step.
    EXPECT_TRUE(second->Object().IsDestroying());
    EXPECT_TRUE(first->Object().SurvivesSceneLoads());
    Step();
    EXPECT_EQ(InputSettingManager::Singleton(), first);
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::J);
}

TEST_F(InputManagerTest, DeviceBindingsKeepWhatIsAlreadyBound) {
    Input::Map().SetButton("Reload", {KeyCode::Q});
    // Runs a second time after SetUp: Reload must stay on Q, and Dash must still answer to left
    // shift.
    InputManager::AddDeviceBindings();
    Input::SetKey(KeyCode::Q, true);
    Input::SetKey(KeyCode::LeftShift, true);
    Step();
    EXPECT_TRUE(InputManager::GetButtonDown("Reload"));
    EXPECT_TRUE(InputManager::GetButtonDown("Dash"));
}

}  // namespace
}  // namespace arena
