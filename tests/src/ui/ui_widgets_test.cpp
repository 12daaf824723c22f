#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/asset_database.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "src/ui/ui_black_fade.h"
#include "src/ui/ui_message_dialog.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

template <typename T>
T* Part(SceneObject& root, const char* path) {
    Transform* t = root.GetTransform().Find(path);
    return t ? t->Object().GetComponent<T>() : nullptr;
}

class AuthoredCalls : public UiTest {
protected:
    void TearDown() override {
        db.Reset();
        UiTest::TearDown();
    }
    SceneObject* LoadPanel() {
        EXPECT_TRUE(db.Load(SourceDir() / "tests/fixtures/assets/ui_calls"));
        SceneObject* t = db.FindTemplate("CallPanel");
        return t ? World::Get().Clone(*t) : nullptr;
    }
    AssetDatabase db;
};

TEST_F(AuthoredCalls, AClickRunsTheCallOnTheClonesOwnTargetWithItsArgumentOrTheEventsValue) {
    SceneObject* first = LoadPanel();
    SceneObject* panel = World::Get().Clone(*db.FindTemplate("CallPanel"));
    ASSERT_TRUE(first && panel);
    Step();
    auto* dialog = Part<UIMessageDialog>(*panel, "dialog");
    auto* firstDialog = Part<UIMessageDialog>(*first, "dialog");
    ASSERT_TRUE(dialog && firstDialog);
    EXPECT_FALSE(dialog->IsVisible()) << "hidden as it was created";

    Part<Button>(*panel, "open")->Click();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_FALSE(firstDialog->IsVisible()) << "the call points into its own clone";
    EXPECT_EQ(Part<Text>(*panel, "dialog/message")->GetText(), "The room is full, try another room.");

    Part<Toggle>(*panel, "mute")->SetIsOn(true);
    EXPECT_EQ(Part<Text>(*panel, "dialog/message")->GetText(), "true") << "no argument: the event's value";
}

TEST_F(AuthoredCalls, BrokenCallsAreReportedByTheCheckAndSkippedWhileTheRestRun) {
    SceneObject* panel = LoadPanel();
    ASSERT_NE(panel, nullptr);
    Step();
    std::vector<std::string> problems = CheckCalls(*panel);
    ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("unknown call 'UIMessageDialog.Shw'"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("object 'message' has no UIBase"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("takes no argument"), std::string::npos) << problems[2];

    auto* dialog = Part<UIMessageDialog>(*panel, "dialog");
    Part<Button>(*panel, "broken")->Click();
    EXPECT_TRUE(dialog->IsVisible()) << "the good call after the broken ones still ran";
    EXPECT_TRUE(CheckCalls(*db.FindTemplate("CallPanel")).size() == 3u);
}

TEST(SceneCallsTable, ArgumentsParseStrictlyAndBaseTypesLendTheirOperations) {
    const SceneCall* show = SceneCalls::Find("UIMessageDialog.Show");
    ASSERT_NE(show, nullptr) << "found through the base UIBase";
    EXPECT_EQ(show->name, "UIBase.Show");
    EXPECT_EQ(SceneCalls::Find("NoSuchType.Show"), nullptr);
    EXPECT_EQ(SceneCalls::Find("UIBase"), nullptr);

    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    for (const Case& c : {Case{"12", true, 12}, Case{" -3 ", true, -3}, Case{"1.5", false, 0},
                          Case{"", false, 0}, Case{"99999999999", false, 0}}) {
        int v = 0;
        EXPECT_EQ(detail::ParseCallArgument(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
    bool b = false;
    EXPECT_TRUE(detail::ParseCallArgument("true", b) && b);
    EXPECT_FALSE(detail::ParseCallArgument("yes", b));
}

class Screens : public UiTest {};

TEST_F(Screens, ShowingBeforeCreationWinsOverHideOnAwakeAndVisibilityIsTheRootsOwnFlag) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* o = SceneObject::Create("screen", &parent->GetTransform());
    parent->SetActive(false);
    auto* screen = o->AddComponent<UIBase>();  // created only once the parent is active
    screen->hideOnAwake = true;
    screen->Show();
    parent->SetActive(true);
    EXPECT_TRUE(screen->IsVisible()) << "shown by other code first: not hidden afterwards";

    parent->SetActive(false);
    EXPECT_TRUE(screen->IsVisible()) << "only the root's own flag counts";

    SceneObject* later = SceneObject::Create("later");
    later->SetActive(false);
    auto* hidden = later->AddComponent<UIBase>();
    hidden->hideOnAwake = true;
    later->SetActive(true);
    EXPECT_FALSE(hidden->IsVisible());
}

class BlackFade : public UiTest {
protected:
    UIBlackFade* Make(bool fadeOutOnStart = false) {
        SceneObject* o = SceneObject::Create("fade");
        o->SetActive(false);
        group = o->AddComponent<CanvasGroup>();
        fade = o->AddComponent<UIBlackFade>();
        fade->blackFade.Reset(group);
        fade->fadeOutOnStart = fadeOutOnStart;
        fade->onFadeIn.Add(o->Life(), [this] { ++fadeIns; });
        fade->onFadeOut.Add(o->Life(), [this] { ++fadeOuts; });
        o->SetActive(true);
        return fade;
    }
    CanvasGroup* group = nullptr;
    UIBlackFade* fade = nullptr;
    int fadeIns = 0;
    int fadeOuts = 0;
};

TEST_F(BlackFade, ToBlackAtSpeedFiveSnapsInTheThirtyFifthFrameAndKeepsBlocking) {
    Make();
    EXPECT_EQ(group->alpha, 0);
    fade->FadeIn();
    for (int frame = 1; frame <= 34; ++frame) Step();
    EXPECT_NEAR(group->alpha, 1 - std::pow(11.0 / 12, 34), 1e-3);
    EXPECT_EQ(fadeIns, 0);
    Step();
    EXPECT_EQ(group->alpha, 1);
    EXPECT_EQ(fadeIns, 1);
    EXPECT_EQ(fade->CurrentFadeState(), UIBlackFade::FadeState::FadeInDone);
    EXPECT_TRUE(group->blocksPointer);
    Step();
    EXPECT_EQ(fadeIns, 1) << "raised once";
}

TEST_F(BlackFade, FadeInDuringAFadeOutRestartsFromClearAndFadeOutOnStartRaisesOnce) {
    Make(true);
    EXPECT_EQ(group->alpha, 1) << "black from the first frame";
    Step();
    Step();
    EXPECT_LT(group->alpha, 1);
    fade->FadeIn();
    Step();
    EXPECT_NEAR(group->alpha, 1.0 / 12, 1e-3) << "started from clear";
    EXPECT_TRUE(group->blocksPointer);
    for (int i = 0; i < 60; ++i) Step();
    fade->FadeOut();
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->blocksPointer);
    EXPECT_EQ(fadeOuts, 1) << "the start's fade was cut short by the fade in";
    EXPECT_EQ(fadeIns, 1);
}

}  // namespace
}  // namespace arena::testing
