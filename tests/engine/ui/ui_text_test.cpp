// The text widget, the input field and the drop-down on a small canvas, driven through the
// device input state like a player would.

#include <gtest/gtest.h>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_library.h"
#include "engine/ui/input_field.h"
#include "engine/ui/linear_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

// Sets up an 800 x 600 canvas and gives the tests helpers to build widgets and to act as mouse and
// keyboard. Input is only recorded by the setters; widgets react to it when Step runs a frame.
class UiTextTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Install();
        EventSystem::Install();
        // Fonts are read from the source tree's assets, so this has to be set before a text asks
        // for its font.
        FontLibrary::SetFolder(testing::SourceDir() / "assets");
        Canvas::SetScreenSize({800, 600});
        canvas = World::Get().CreateObject("canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }

    // An object whose rectangle is `r` (pixels from the screen's bottom-left corner).
    SceneObject* Make(const char* name, Rect r, SceneObject* parent = nullptr) {
        // Without a parent the object goes straight under the canvas. With one, `r` counts from
        // the parent's bottom-left corner instead of the screen's.
        SceneObject* o = World::Get().CreateObject(name, &(parent ? parent : canvas)->GetTransform());
        auto* rect = o->AddComponent<RectTransform>();
        // With anchors and pivot all at the bottom-left corner, sizeDelta is the size itself and
        // anchoredPosition is the corner, so `r` can be passed on unchanged.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta(r.Size());
        rect->SetAnchoredPosition(r.Position());
        return o;
    }
    Text* MakeText(const char* name, Rect r, SceneObject* parent = nullptr) {
        auto* t = Make(name, r, parent)->AddComponent<Text>();
        t->SetFontSize(20);
        return t;
    }
    InputField* MakeField(Rect r) {
        SceneObject* o = Make("field", r);
        // The graphic on the field's own object is what a click lands on. The text covers the same
        // area, and is taken out of raycasts below so that it doesn't catch the click first.
        o->AddComponent<Graphic>();
        auto* field = o->AddComponent<InputField>();
        field->textComponent = MakeText("shown", {0, 0, r.width, r.height}, o);
        field->textComponent->SetRaycastTarget(false);
        return field;
    }

    void Step() { FrameLoop::StepFrames(1, 1.0f / 30); }
    // Press and release each get a frame of their own, since both set before a single frame would
    // leave no press to see. The pointer stays at `at` afterwards.
    void Click(Vector2 at) {
        Input::SetMousePosition(at);
        Input::SetMouseButton(0, true);
        Step();
        Input::SetMouseButton(0, false);
        Step();
    }
    // The whole string arrives within one frame. Tests that count changes per character call this
    // once for each.
    void Type(const std::string& text) {
        Input::AddTypedText(text);
        Step();
    }
    // Runs one frame with the key down. The release is only recorded and is seen by whichever
    // frame comes next.
    void Press(KeyCode key) {
        Input::SetKey(key, true);
        Step();
        Input::SetKey(key, false);
    }

    // Filled by SetUp and used as the default parent in Make.
    SceneObject* canvas = nullptr;
};

TEST_F(UiTextTest, TextLaysOutAgainOnlyWhenSomethingChanged) {
    Text* text = MakeText("label", {10, 10, 300, 40});
    text->SetText("ab c");
    const float width = text->Layout().size.x;
    text->Layout();
    // Setting the same text again and changing the colour both leave the layout valid, so the
    // count stays at 1.
    text->SetText("ab c");
    text->SetColor(Color::Red());
    EXPECT_EQ(text->LayoutCount(), 1u);
    EXPECT_EQ(text->Mesh().TriangleCount(), 6);  // three glyphs with pixels, the space has none

    text->SetText("ab cd");
    EXPECT_GT(text->Layout().size.x, width);
    // Each change is followed by its own Layout call, so that text, font size, rectangle and
    // alignment are counted one by one: 1 + 4 = 5.
    text->SetFontSize(30);
    text->Layout();
    text->Rect()->SetSizeDelta({200, 40});
    text->Layout();
    text->SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Top);
    text->Layout();
    EXPECT_EQ(text->LayoutCount(), 5u);
    // Right-aligned: the last glyph's right edge meets the rectangle's right edge.
    const PositionedGlyph& last = text->Layout().glyphs.back();
    EXPECT_NEAR(last.position.x + last.advance, 200, 1e-3);
}

TEST_F(UiTextTest, TextPrefersItsUnwrappedWidthAndItsWrappedHeight) {
    Text* probe = MakeText("probe", {0, 0, 1000, 100});
    probe->SetText("Player One");
    const float oneLine = probe->Layout().size.x;
    const float lineHeight = probe->Layout().size.y;

    // One pixel less than the text needs forces a break at the space, giving two lines. The
    // preferred width must still report the unbroken line, while the preferred height adds one
    // line advance.
    Text* text = MakeText("name", {0, 0, oneLine - 1, 100});
    text->SetText("Player One");
    EXPECT_NEAR(text->PreferredWidth(), oneLine, 1e-3);
    EXPECT_NEAR(text->PreferredHeight(), lineHeight + text->Layout().lineAdvance, 1e-3);
    text->SetWrap(false);
    EXPECT_NEAR(text->PreferredHeight(), lineHeight, 1e-3);
}

TEST_F(UiTextTest, HorizontalGroupSizesTextsToTheirPreferredWidths) {
    SceneObject* row = Make("row", {0, 0, 600, 30});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    group->childControlWidth = true;
    group->spacing = 10;
    Text* name = MakeText("name", {0, 0, 50, 30}, row);
    Text* score = MakeText("score", {0, 0, 50, 30}, row);
    name->SetText("Player One");
    score->SetText("1,500");
    // Kept as a number because the name is changed later, and the last check compares the new
    // width with this one.
    const float nameWidth = name->PreferredWidth();
    EXPECT_NEAR(name->Rect()->Size().x, nameWidth, 1e-3);
    EXPECT_NEAR(score->Rect()->RectInParent().x, nameWidth + 10, 1e-3);
    EXPECT_EQ(name->Layout().lines.size(), 1u);  // laid out at the width the group gave it

    // Changing the text is enough to make the row lay out again; the test marks nothing itself.
    name->SetText("Player One Hundred");  // a longer name moves the score along
    EXPECT_NEAR(score->Rect()->RectInParent().x, name->PreferredWidth() + 10, 1e-3);
    EXPECT_GT(name->PreferredWidth(), nameWidth);
}

TEST_F(UiTextTest, TextWithAMissingFontLaysOutEmptyAndLogsOnce) {
    LogCapture log;
    Text* a = MakeText("a", {0, 0, 100, 40});
    Text* b = MakeText("b", {0, 0, 100, 40});
    // Both texts ask for the same missing path, and each asks several times through font, layout
    // and mesh. The single error expected at the end means the failure is remembered by path, not
    // by widget.
    for (Text* t : {a, b}) {
        t->SetFontPath("fonts/Nothing.ttf");
        t->SetText("hello");
        EXPECT_EQ(t->GetFont(), nullptr);
        EXPECT_TRUE(t->Layout().glyphs.empty());
        EXPECT_EQ(t->Mesh().TriangleCount(), 0);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(UiTextTest, TypingPassesTheContentFilterAndTheLimit) {
    // The limit applies to what the filter has let through, and a minus counts towards it:
    // "-12345" with limit 3 stops at "-12". The accented letter takes two bytes but counts as one
    // character, so four characters there are five bytes.
    struct Case {
        InputContentType type;
        int limit;
        std::string typed;  // one frame per character
        std::string expected;
    } cases[] = {
        {InputContentType::IntegerNumber, 0, "-12a3", "-123"},
        {InputContentType::IntegerNumber, 0, "1-2 .5", "125"},  // a minus only in front
        {InputContentType::IntegerNumber, 0, "--7", "-7"},
        {InputContentType::IntegerNumber, 3, "-12345", "-12"},
        {InputContentType::Standard, 4, "h\xC3\xA9llo", "h\xC3\xA9ll"},  // limit counts characters
        {InputContentType::Standard, 0,
         "a\tb\x7F"
         "c",
         "abc"},  // no control characters
    };
    for (const Case& c : cases) {
        InputField* field = MakeField({10, 10, 200, 30});
        field->SetContentType(c.type);
        field->SetCharacterLimit(c.limit);
        std::vector<std::string> changes;
        field->onValueChanged.Add([&](const std::string& v) { changes.push_back(v); });
        field->ActivateInputField();
        // The frame in which a field gets the keyboard doesn't feed it typed text, so one frame
        // passes before the first character.
        Step();
        for (char32_t ch : utf8::Decode(c.typed)) {
            std::string one;
            utf8::Append(one, ch);
            Type(one);
        }
        EXPECT_EQ(field->GetText(), c.expected) << c.typed;
        EXPECT_EQ(field->textComponent->GetText(), c.expected) << c.typed;
        // Stops here when nothing was reported, as back() on an empty vector is undefined.
        ASSERT_FALSE(changes.empty()) << c.typed;
        EXPECT_EQ(changes.back(), c.expected) << c.typed;
        EXPECT_EQ(changes.size(), utf8::Length(c.expected)) << c.typed;  // one per accepted character
        // Ends this edit so that the next row's typing goes to its own field.
        field->DeactivateInputField();
    }
}

TEST_F(UiTextTest, EditingKeysMoveTheCaretAndDelete) {
    InputField* field = MakeField({10, 10, 200, 30});
    field->SetText("abc");
    field->ActivateInputField();
    Step();
    // Activation puts the caret behind the existing text. From there the caret goes to 2,
    // Backspace removes the "b" and leaves it at 1.
    EXPECT_EQ(field->CaretPosition(), 3);
    Press(KeyCode::LeftArrow);
    Press(KeyCode::Backspace);
    EXPECT_EQ(field->GetText(), "ac");
    EXPECT_EQ(field->CaretPosition(), 1);
    Press(KeyCode::Home);
    // Delete takes the character after the caret and leaves the caret at 0, so the "x" typed next
    // lands in front of the "c".
    Press(KeyCode::Delete);
    EXPECT_EQ(field->GetText(), "c");
    Type("x");
    EXPECT_EQ(field->GetText(), "xc");
    Press(KeyCode::End);
    Type("\xC3\xA9");
    EXPECT_EQ(field->GetText(), "xc\xC3\xA9");
    Press(KeyCode::RightArrow);  // already at the end
    // The caret counts characters: "xc" and the accented letter make 3, although they take four
    // bytes.
    EXPECT_EQ(field->CaretPosition(), 3);
    const Text& shown = *field->textComponent;
    // At the end of the text the caret is drawn where the laid-out line stops, measured from the
    // text's layout origin.
    EXPECT_NEAR(field->CaretX(), shown.LayoutOrigin().x + shown.Layout().size.x, 1e-3);
}

TEST_F(UiTextTest, ClickFocusesEnterOrAClickElsewhereEndsTheEdit) {
    InputField* field = MakeField({10, 10, 200, 30});
    std::vector<std::string> ended;
    field->onEndEdit.Add([&](const std::string& v) { ended.push_back(v); });
    Type("lost");  // nothing has the keyboard yet
    EXPECT_EQ(field->GetText(), "");

    Click({50, 20});
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(EventSystem::IsTextInputFocused());
    Type("Ann");
    Press(KeyCode::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(EventSystem::IsTextInputFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"Ann"});
    Type("x");
    EXPECT_EQ(field->GetText(), "Ann");

    // Focusing again keeps the text, and new typing goes behind it, so "Ann" becomes "Anne".
    Click({50, 20});
    Type("e");
    Click({500, 500});  // nothing there
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Ann", "Anne"}));

    Click({50, 20});
    field->Object().SetActive(false);  // a closed panel ends its field's edit
    // Deactivating the object raises the end of the edit without Enter or another click.
    // Activating it again must not bring the focus back.
    EXPECT_EQ(ended.size(), 3u);
    field->Object().SetActive(true);
    EXPECT_FALSE(field->IsFocused());

    field->SetInteractable(false);
    Click({50, 20});
    Type("z");
    EXPECT_EQ(field->GetText(), "Anne");
    EXPECT_FALSE(EventSystem::IsTextInputFocused());
}

// Opens a field when Enter goes down, like a chat box does; runs before the field each frame.
class EnterOpens : public SceneComponent {
    ARENA_OBJECT(EnterOpens, SceneComponent)
public:
    // Has to be set before the first frame, because OnFrame uses it without checking for null.
    InputField* field = nullptr;
    void OnFrame() override {
        // The focus check matters for the second Enter: this runs first, finds the field still
        // focused and does nothing, and the field then ends its edit.
        if (Input::GetKeyDown(KeyCode::Return) && !field->IsFocused()) field->ActivateInputField();
    }
    static void Describe(Fields<EnterOpens>&) {}
};
ARENA_REGISTER(EnterOpens)

TEST_F(UiTextTest, KeysOfTheFrameThatFocusedTheFieldAreNotItsOwn) {
    auto* opener = World::Get().CreateObject("opener")->AddComponent<EnterOpens>();
    InputField* field = MakeField({10, 10, 200, 30});
    opener->field = field;
    int ended = 0;
    field->onEndEdit.Add([&](const std::string&) { ++ended; });
    // No frame runs here, so the "q" arrives in the same frame as the Enter that opens the field.
    // Both must be ignored by the field: no text and no ended edit.
    Input::AddTypedText("q");
    Press(KeyCode::Return);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(ended, 0);
    Type("hi");
    Press(KeyCode::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(field->GetText(), "hi");
}

TEST_F(UiTextTest, SetTextFiltersNotifiesAndShowsThePlaceholderWhenEmpty) {
    InputField* field = MakeField({10, 10, 200, 30});
    Text* hint = MakeText("hint", {0, 0, 200, 30}, &field->Object());
    hint->SetText("Enter a name");
    field->placeholder = Ref<Graphic>(hint);
    std::vector<std::string> changes;
    field->onValueChanged.Add([&](const std::string& v) { changes.push_back(v); });

    field->SetText("a1b2");
    EXPECT_FALSE(hint->Enabled());
    // Switching the content type filters the text already there, and as "a1b2" becomes "12" it
    // raises a change. The SetText("12") after it alters nothing and raises none.
    field->SetContentType(InputContentType::IntegerNumber);
    EXPECT_EQ(field->GetText(), "12");
    field->SetText("12");
    field->SetTextWithoutNotify("");
    EXPECT_TRUE(hint->Enabled());
    EXPECT_EQ(field->textComponent->GetText(), "");
    EXPECT_EQ(changes, (std::vector<std::string>{"a1b2", "12"}));

    // A handler that resets the text (a limit held by the screen) sees its own change too.
    field->onValueChanged.Add([&](const std::string& v) {
        // The empty text is tested first because std::stoi throws on it. "40" makes the handler
        // set "32", which calls the handler again; 32 is within the limit, so the nesting ends
        // there.
        if (v.empty() || std::stoi(v) > 32) field->SetText(v.empty() ? "0" : "32");
    });
    field->SetText("40");
    EXPECT_EQ(field->GetText(), "32");
    field->SetText("");
    EXPECT_EQ(field->GetText(), "0");
}

// Adds a drop-down to the text fixture: a button with a caption, a closed list below it, and one
// item serving as the template for the options. Value changes are collected in `changes`.
class DropdownTest : public UiTextTest {
protected:
    void SetUp() override {
        UiTextTest::SetUp();
        SceneObject* o = Make("dropdown", {10, 500, 200, 30});
        o->AddComponent<Graphic>();
        dropdown = o->AddComponent<Dropdown>();
        dropdown->captionText = MakeText("caption", {0, 0, 200, 30}, o);
        dropdown->captionText->SetRaycastTarget(false);
        SceneObject* list = Make("list", {10, 380, 200, 120});
        list->AddComponent<Graphic>();
        // The template sits at the top of the 120 high list, from 90 to 120, which is 470 to 500
        // on the screen.
        SceneObject* item = Make("item", {0, 90, 200, 30}, list);
        item->AddComponent<Graphic>();
        MakeText("label", {0, 0, 200, 30}, item)->SetRaycastTarget(false);
        // Template and list start inactive, so nothing of the list shows until the drop-down opens
        // it.
        item->SetActive(false);
        list->SetActive(false);
        dropdown->list = list;
        dropdown->itemTemplate = item;
        dropdown->onValueChanged.Add([&](int v) { changes.push_back(v); });
        Step();
    }
    // The centre of item `i` of the open list (items stack down from the top one).
    static Vector2 Item(int i) { return {110, 485 - 30.0f * static_cast<float>(i)}; }

    Dropdown* dropdown = nullptr;
    std::vector<int> changes;
};

TEST_F(DropdownTest, CaptionFollowsTheValueAndOnlyRealChangesRaiseTheEvent) {
    EXPECT_EQ(dropdown->CaptionText(), "");
    dropdown->AddOptions({"Arena", "Island"});
    EXPECT_EQ(dropdown->captionText->GetText(), "Arena");
    dropdown->SetValue(1);
    dropdown->SetValue(1);
    dropdown->SetValue(7);  // clamped to the last option: no change
    EXPECT_EQ(dropdown->captionText->GetText(), "Island");
    // Updates the caption but adds nothing to `changes`, which is why it still holds a single 1.
    dropdown->SetValueWithoutNotify(0);
    EXPECT_EQ(dropdown->captionText->GetText(), "Arena");
    EXPECT_EQ(changes, std::vector<int>{1});

    dropdown->SetValue(1);
    // Clearing takes the value from 1 back to 0 without an event, and the option added next
    // becomes the shown one at once. The second 1 in `changes` comes from the SetValue just
    // before.
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(dropdown->captionText->GetText(), "");
    dropdown->AddOption("Deathmatch");
    EXPECT_EQ(dropdown->captionText->GetText(), "Deathmatch");
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
}

TEST_F(DropdownTest, ListOpensOnClickAndClosesOnAChoiceOrAClickOutside) {
    dropdown->AddOptions({"Arena", "Island", "Desert"});
    EXPECT_FALSE(dropdown->list->ActiveInHierarchy());
    Click({110, 515});
    ASSERT_TRUE(dropdown->IsExpanded());
    EXPECT_TRUE(dropdown->list->ActiveInHierarchy());
    const auto items = dropdown->Items();
    // Must hold before items[2] is read.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->GetComponentInChildren<Text>()->GetText(), "Desert");

    Click(Item(2));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_FALSE(dropdown->list->ActiveInHierarchy());
    EXPECT_EQ(dropdown->Value(), 2);
    EXPECT_EQ(dropdown->captionText->GetText(), "Desert");
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_TRUE(dropdown->Items().empty());

    Click({110, 515});
    Click({600, 100});  // outside: closes without a choice
    EXPECT_FALSE(dropdown->IsExpanded());
    Click({110, 515});
    // With the list open, a click on the button must only close it, not close it and open it again
    // in the same click.
    Click({110, 515});  // the button again
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(changes, std::vector<int>{2});

    Click({110, 515});
    dropdown->ClearOptions();  // a screen rebuilding its options while the list is open
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(dropdown->Items().empty());
}

TEST_F(UiTextTest, AuthoredWidgetsLoadCloneAndReportBrokenFields) {
    AssetDatabase db;
    // Load reports failure because of the broken template, yet goes on: several errors from that
    // one template are gathered, and the intact template can still be found below.
    EXPECT_FALSE(db.Load(testing::SourceDir() / "tests/fixtures/assets/ui_text"));
    std::string all;
    for (const std::string& e : db.Errors()) all += e + "\n";
    // A message gives the template, the index of the component and the path of the field, so an
    // author can find the spot without a debugger.
    for (const char* expected : {
             "templates/BrokenLabel.json: components[1].font: broken reference: no file 'fonts/Missing.ttf'",
             "templates/BrokenLabel.json: components[1].fontSize: expected a number",
             "templates/BrokenLabel.json: components[2].captionText: broken reference",
             "templates/BrokenLabel.json: components[2].options[0].label: unknown field of DropdownOption",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
    EXPECT_EQ(all.find("LanCreate"), std::string::npos) << all;

    SceneObject* source = db.FindTemplate("LanCreate");
    ASSERT_NE(source, nullptr);
    SceneObject* screen = World::Get().Clone(*source);
    Step();
    auto* field = screen->GetComponentInChildren<InputField>();
    auto* dropdown = screen->GetComponentInChildren<Dropdown>();
    ASSERT_TRUE(field && dropdown);
    EXPECT_EQ(field->GetText(), "8");  // authored text passes the integer filter
    EXPECT_EQ(field->textComponent->GetText(), "8");
    EXPECT_FALSE(field->placeholder->Enabled());
    // References inside a clone must lead to the clone's own children. If they still led to the
    // source template, typing or opening the list would change the template instead.
    EXPECT_TRUE(field->textComponent->GetTransform().IsChildOf(screen->GetTransform()));
    EXPECT_EQ(dropdown->captionText->GetText(), "Island");
    EXPECT_TRUE(dropdown->list->GetTransform().IsChildOf(screen->GetTransform()));

    Click({100, 515});
    ASSERT_EQ(dropdown->Items().size(), 2u);
    // The drop-down starts on "Island", so choosing the first item is a real change to value 0.
    Click({100, 485});  // the first item
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(dropdown->captionText->GetText(), "Arena");
}

}  // namespace
}  // namespace arena
