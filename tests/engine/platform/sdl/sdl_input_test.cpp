/*
 * Pushes made-up SDL events and checks the engine input state that SdlInput makes of them. Each
 * fixture test queues events, runs one frame with Step and only then reads Input, so what is
 * pushed between two steps counts as happening in the same frame. Press, release and touch phases
 * belong to a frame, which is why the order of pushes and steps matters. The 800 by 600 screen set
 * up for each test gives the numbers behind the expected positions.
 */
#include "engine/platform/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/render/screen.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

// Events go through SDL's own queue and Pump, as in the client; no window is needed for that.
class SdlInputTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // SDL's queue is shared by the whole process, so events already waiting there would
        // otherwise be pumped into this test's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Input::Install();
        // Input is given the address of a fixture member, so TearDown has to clear it before the
        // fixture is destroyed.
        Input::SetBackend(&input);
        Screen::SetSize(800, 600);
    }
    void TearDown() override {
        Input::SetBackend(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        EngineTest::TearDown();
    }
    void Step() { FrameLoop::StepFrames(1, 0.05f); }

    // SDL copies the event into its queue, so passing a local is fine. It returns 1 when the event
    // was queued and 0 when a filter dropped it. A failed ASSERT here leaves only this helper, not
    // the test that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Fills in the scancode but no key symbol, so the mapping under test must depend on the
    // physical key alone.
    static void Key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        Push(e);
    }
    static void Button(Uint8 button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    static void Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }

    SdlInput input;
};

// Calls the conversion functions directly, so it needs neither the fixture nor SDL's event
// subsystem. Both Enter keys share one engine code, and keys without a counterpart give None.
TEST(SdlKeyCodes, PhysicalKeysMapToTheEngineCodes) {
    const struct {
        SDL_Scancode scancode;
        KeyCode key;
    } cases[] = {
        {SDL_SCANCODE_A, KeyCode::A},           {SDL_SCANCODE_W, KeyCode::W},
        {SDL_SCANCODE_Z, KeyCode::Z},           {SDL_SCANCODE_1, KeyCode::Alpha1},
        {SDL_SCANCODE_9, KeyCode::Alpha9},      {SDL_SCANCODE_0, KeyCode::Alpha0},
        {SDL_SCANCODE_SPACE, KeyCode::Space},   {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
        {SDL_SCANCODE_RETURN, KeyCode::Return}, {SDL_SCANCODE_KP_ENTER, KeyCode::Return},
        {SDL_SCANCODE_F12, KeyCode::F12},       {SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDL_SCANCODE_F13, KeyCode::None},      {SDL_SCANCODE_UNKNOWN, KeyCode::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
    // SDL numbers the buttons left 1, middle 2, right 3, while the engine has right before middle,
    // so subtracting one would swap those two. An unknown button gives -1.
    EXPECT_EQ(MouseButtonIndex(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(MouseButtonIndex(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(MouseButtonIndex(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(MouseButtonIndex(9), -1);
}

TEST_F(SdlInputTest, KeysMouseWheelAndTextReachTheInputState) {
    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_W, true, /*repeat=*/true);
    Motion(100, 150);
    Button(SDL_BUTTON_LEFT, true, 100, 150);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    Push(wheel);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text lives in a fixed-size array inside the event, so the string and its terminator have
    // to fit there.
    std::strcpy(text.text.text, "gg");
    Push(text);
    Step();

    // The repeat queued in the same frame must not cancel the press that came before it.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    // Window y runs down from the top; the screen's origin is bottom-left.
    EXPECT_EQ(Input::MousePosition(), (Vector2{100, 450}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(Input::MouseScrollDelta(), 2);
    EXPECT_EQ(Input::TypedText(), "gg");
    // The left button is down, but mouseIsFinger was left at its default, so no touch appears.
    EXPECT_EQ(Input::TouchCount(), 0);

    Key(SDL_SCANCODE_W, true, /*repeat=*/true);
    Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W)) << "a repeat is not a new press";

    // No key-up or button-up is pushed; the release of both W and the left button has to follow
    // from the focus event alone.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W)) << "losing focus releases what was held";
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlInputTest, MouseAsFingerWritesTouchZeroInsteadOfTheButton) {
    input.mouseIsFinger = true;
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The y is flipped against the screen height: 600 - 20 = 580.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 580}));
    EXPECT_FALSE(Input::GetMouseButton(0)) << "the finger is not also a click";

    Motion(30, 20);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{30, 580}));

    // The finger lifts in the same frame as the right button goes down. The touch stays listed for
    // this one frame as Ended and is gone in the next.
    Button(SDL_BUTTON_LEFT, false, 30, 20);
    Button(SDL_BUTTON_RIGHT, true, 30, 20);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Motion(50, 50);
    Step();
    EXPECT_EQ(Input::TouchCount(), 0) << "a moving pointer with no button down touches nothing";
    // The right button is still held, yet in this mode it neither starts a touch nor reads as a
    // mouse button.
    EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(SdlInputTest, FingersAreTouchesInScreenPixelsAndCloseAsksToQuit) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    Push(finger);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_NE(Input::GetTouch(0).fingerId, 0) << "touch 0 is the mouse-as-finger's";
    // SDL gives finger positions as fractions of the window: 0.25 * 800 = 200 and 0.5 * 600 = 300.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{200, 300}));

    EXPECT_FALSE(Application::IsQuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Step();
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(SdlInputTest, EachDeviceFingerIsATouchOfItsOwnFromDownToUp) {
    const auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    };
    // Finds a touch by its exact x. That works because the fractions used are exact in binary, as
    // with 0.75 * 800 = 600. Gives -1 when no touch is there.
    const auto idAt = [](float x) {
        for (const Touch& t : Input::Touches())
            if (t.position.x == x) return t.fingerId;
        return -1;
    };
    // Device ids that share their low bits, as a driver's growing tracking ids can.
    finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f);
    // 0x10005 and 5 are equal in their low 16 bits, so shortening device ids to that width would
    // merge the two fingers.
    finger(SDL_FINGERDOWN, 0x10005, 0.75f, 0.5f);
    Step();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(idAt(200), 1);
    EXPECT_EQ(idAt(600), 2) << "two fingers never share a touch";

    finger(SDL_FINGERMOTION, 0x10005, 0.5f, 0.25f);
    finger(SDL_FINGERUP, 5, 0.25f, 0.5f);
    Step();
    EXPECT_EQ(idAt(400), 2) << "a finger keeps its touch while it moves";
    // A y of 0.25 from the top is 150 pixels down, which becomes 600 - 150 = 450.
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{400, 450}));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    finger(SDL_FINGERDOWN, 9, 0.125f, 0.5f);
    Step();
    // Id 1 became free once its Ended frame had passed, while 2 is still held and 0 stays reserved
    // for the mouse.
    EXPECT_EQ(idAt(100), 1) << "a new finger takes the lowest free id";
}

}  // namespace
}  // namespace arena
