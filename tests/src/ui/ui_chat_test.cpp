// The chat entry driven through the input state like a player would, on a host whose player
// carries the shipped chat bubble.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/match/chatter_entity.h"
#include "src/ui/ui_chat.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

// Equals the number of emoticons in the shipped bubble, which the first test asserts, so each
// button has an id to send.
constexpr int kButtons = 4;

class UIChatTest : public MatchTest {
protected:
    // Puts the chatter on the player template before a test starts a host, so the spawned player
    // carries it. The canvas with its panel, field and buttons is built first, then the chat that
    // refers to them.
    void SetUp() override {
        MatchTest::SetUp();
        Input::Install();
        EventSystem::Install();
        Canvas::SetScreenSize({800, 600});
        (void)db.Load(SourceDir() / "assets");
        // Only errors from the bubble's own template fail the test; problems in other assets are
        // not this fixture's concern.
        for (const std::string& e : db.Errors())
            if (e.rfind("templates/ChatBubble.json", 0) == 0) ADD_FAILURE() << e;
        auto* chatter = playerTemplate->AddComponent<ChatterEntity>();
        chatter->chatBubbleTemplate = db.FindTemplate<SceneObject>("ChatBubble");

        SceneObject* canvas = World::Get().CreateObject("canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        panel = Element(*canvas, "panel");
        SceneObject* fieldObject = Element(*panel, "field");
        fieldObject->AddComponent<Graphic>();
        field = fieldObject->AddComponent<InputField>();
        field->textComponent = Element(*fieldObject, "typed")->AddComponent<Text>();

        SceneObject* chatObject = World::Get().CreateObject("chat", &canvas->GetTransform());
        // Kept inactive until its panel, field and buttons are assigned, because activation is
        // what runs the component's creation code.
        chatObject->SetActive(false);
        chat = chatObject->AddComponent<UIChat>();
        chat->enterChatRoot = panel;
        chat->enterChatField = field;
        for (int i = 0; i < kButtons; ++i) {
            SceneObject* button = Element(*canvas, "emoticon" + std::to_string(i));
            button->AddComponent<Graphic>();
            chat->emoticonButtons.emplace_back(button->AddComponent<Button>());
        }
        chatObject->SetActive(true);
    }

    static SceneObject* Element(SceneObject& parent, const std::string& name) {
        SceneObject* o = World::Get().CreateObject(name, &parent.GetTransform());
        o->AddComponent<RectTransform>()->SetSizeDelta({200, 30});
        return o;
    }
    static void Step() { FrameLoop::StepFrames(1, 0.02f); }
    // Holds the key for one frame and releases it for another, so pressing the same key twice
    // gives two separate presses.
    static void Press(KeyCode key) {
        Input::SetKey(key, true);
        Step();
        Input::SetKey(key, false);
        Step();
    }
    static void Type(const std::string& text) {
        Input::AddTypedText(text);
        Step();
    }
    /// Starts a host and waits for its player's chatter.
    ChatterEntity* HostChatter() {
        // The local chatter exists only some frames after the host starts, hence the wait; on
        // timeout the failure is recorded and null returned, so callers assert on the result.
        StartHost();
        EXPECT_TRUE(StepUntil([] { return ChatterEntity::Local() != nullptr; })) << "the host got no player";
        return ChatterEntity::Local();
    }

    AssetDatabase db;
    SceneObject* panel = nullptr;
    InputField* field = nullptr;
    UIChat* chat = nullptr;
};

// Follows one line through the chat: Return opens the panel, Return on blanks leaves it open and
// focused, Return on real text sends it, clears the field and closes the panel. The host's own
// bubble then shows what was sent.
TEST_F(UIChatTest, KeyOpensThePanelABlankLineKeepsItOpenAndALineIsSentTrimmed) {
    ChatterEntity* chatter = HostChatter();
    ASSERT_NE(chatter, nullptr);
    ASSERT_EQ(chatter->emoticons.size(), 4u) << "the shipped bubble is attached";
    ASSERT_TRUE(chatter->chatBubbleRoot && chatter->chatBubbleText);
    EXPECT_FALSE(chatter->chatBubbleRoot->ActiveSelf());
    EXPECT_FALSE(panel->ActiveSelf()) << "closed at creation";

    Press(KeyCode::Return);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(chat->enterChatFieldVisible);
    EXPECT_TRUE(field->IsFocused());

    Type("   ");
    Press(KeyCode::Return);
    EXPECT_TRUE(chat->enterChatFieldVisible) << "a blank line keeps the panel open";
    EXPECT_TRUE(field->IsFocused()) << "and the field takes typing";
    Type("hi \t");
    Press(KeyCode::Return);
    EXPECT_FALSE(chat->enterChatFieldVisible);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(field->GetText(), "");
    // The bubble does not have to show in the frame of the key press, so frames run until it does.
    ASSERT_TRUE(StepUntil([&] { return chatter->chatBubbleRoot->ActiveSelf(); }));
    EXPECT_EQ(chatter->chatBubbleText->GetText(), "hi") << "sent once, trimmed";

    chat->emoticonButtons[2]->Click();
    ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(chatter->lastShowEmoticon); }));
    // Compares the objects themselves, so a button sending a neighbouring id would fail.
    EXPECT_EQ(chatter->lastShowEmoticon.Get(), chatter->emoticons[2].Get()) << "button 2 sends id 2";
}

// No host is started, so there is no local chatter. Return must then keep both the open panel and
// the typed line, and an emoticon click must pass without a warning or error in the log.
TEST_F(UIChatTest, NothingIsSentWithoutALocalPlayer) {
    LogCapture log;
    Press(KeyCode::Return);
    Type("hello");
    Press(KeyCode::Return);
    EXPECT_TRUE(chat->enterChatFieldVisible) << "nothing to send through";
    EXPECT_EQ(field->GetText(), "hello") << "the line is kept";
    chat->emoticonButtons[0]->Click();
    Step();
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace arena::testing
