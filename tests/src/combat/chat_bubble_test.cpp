// The shipped fighter's chat bubble: cloned over its head beside the overhead bars, following it
// as it moves, and hidden again by its timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/combat/character_entity.h"
#include "src/match/chatter_entity.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

// Clones characters from the shipped templates and drives their chat by calling its Rpc methods
// directly on the clone. SetUp turns each asset error into a test failure and puts a NetManager
// into the world before anything is cloned; the tests never start it. One test holds the bubble
// against the "Overhead" canvas in kind, anchors and position, then waits out its timer. The other
// goes through the loaded templates and asks each character for a line and an emoticon.
class ShippedChatBubble : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        SceneObject::Create("Net")->AddComponent<NetManager>();
    }
    AssetDatabase db;
};

TEST_F(ShippedChatBubble, SitsOverTheHeadLikeTheOverheadBarsFollowsTheFighterAndHidesByItsTimer) {
    const SceneObject* templ = db.FindTemplate("Character");
    ASSERT_NE(templ, nullptr);
    SceneObject* fighter = World::Get().Clone(*templ, Vector3{3, 0, 4}, Quaternion::Identity());
    auto* chatter = fighter->GetComponent<ChatterEntity>();
    ASSERT_NE(chatter, nullptr) << "the fighter carries the chat";
    ASSERT_TRUE(chatter->chatBubbleRoot && chatter->chatBubbleText);
    const Transform* overhead = fighter->GetTransform().Find("Overhead");
    ASSERT_NE(overhead, nullptr);

    // The same kind of canvas as the bars: a small rect at the head point, not one fitted to the screen.
    SceneObject& bubble = *chatter->chatBubbleRoot;
    const auto* bubbleCanvas = bubble.GetComponent<Canvas>();
    const auto* barsCanvas = overhead->Object().GetComponent<Canvas>();
    ASSERT_TRUE(bubbleCanvas && barsCanvas);
    EXPECT_EQ(bubbleCanvas->scaleMode, barsCanvas->scaleMode);
    const auto* bubbleRect = bubble.GetComponent<RectTransform>();
    const auto* barsRect = overhead->Object().GetComponent<RectTransform>();
    ASSERT_TRUE(bubbleRect && barsRect);
    EXPECT_EQ(bubbleRect->AnchorMin(), barsRect->AnchorMin());
    EXPECT_EQ(bubbleRect->AnchorMax(), barsRect->AnchorMax());
    EXPECT_FALSE(bubble.ActiveSelf()) << "hidden until someone chats";

    chatter->RpcShowChat("over here!");
    // Taken after the call, so the bubble may already be slightly older than the time measured
    // from here. The margins used below, 0.1 s before the end and 0.05 s after it, leave room for
    // that.
    const double shownAt = Time::RealTimeSinceStartup();
    // The first position is where the fighter was cloned, so it checks the bubble at rest; the
    // other two move it, one of them also upwards. A frame is stepped after each move because the
    // bubble has to catch up before the positions are compared.
    for (Vector3 at : {Vector3{3, 0, 4}, Vector3{-12, 0.5f, 7}, Vector3{0, 0, -15}}) {
        fighter->GetTransform().SetPosition(at);
        FrameLoop::StepFrames(1, 0.02f);
        const Vector3 head = overhead->Position();
        const Vector3 shown = bubble.GetTransform().Position();
        EXPECT_NEAR(shown.x, head.x, 1e-4f);
        EXPECT_NEAR(shown.z, head.z, 1e-4f);
        EXPECT_NEAR(shown.y, head.y, 1e-4f) << "at the bars' head point; the panel sits above them";
        // Measured from the fighter's own height: at the second position, where y is 0.5, the head
        // point must lie above 2.3.
        EXPECT_GT(head.y, at.y + 1.8f) << "above the capsule";
    }
    EXPECT_TRUE(bubble.ActiveSelf());
    EXPECT_EQ(chatter->chatBubbleText->GetText(), "over here!");

    // Goes by the real clock and not by a number of frames, since a step of 0.02 s can finish in
    // much less real time.
    while (Time::RealTimeSinceStartup() - shownAt < chatter->chatBubbleVisibleDuration - 0.1)
        FrameLoop::StepFrames(1, 0.02f);
    EXPECT_TRUE(bubble.ActiveSelf()) << "shown for its whole time";
    while (Time::RealTimeSinceStartup() - shownAt < chatter->chatBubbleVisibleDuration + 0.05)
        FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FALSE(bubble.ActiveSelf()) << "hidden once its time is up";
}

TEST_F(ShippedChatBubble, EveryCharacterTemplateCanShowALineAndAnEmoticon) {
    std::vector<std::string> characters;
    for (const std::string& name : db.TemplateNames()) {
        const SceneObject* templ = db.FindTemplate(name);
        // Templates without a CharacterEntity are passed over in silence. A character that lost
        // the component would go unnoticed here, which is why the names collected are checked
        // against a fixed list at the end.
        if (templ == nullptr || templ->GetComponent<CharacterEntity>() == nullptr) continue;
        characters.push_back(name);
        SCOPED_TRACE(name);
        SceneObject* fighter = World::Get().Clone(*templ);
        auto* chatter = fighter->GetComponent<ChatterEntity>();
        // A failed assertion ends the whole test, so the templates after this one are not tried;
        // the trace above names the one that failed.
        ASSERT_NE(chatter, nullptr) << "no chat in a match played with it";
        ASSERT_TRUE(chatter->chatBubbleRoot && chatter->chatBubbleText);
        ASSERT_FALSE(chatter->emoticons.empty());
        // No frame is stepped from here on, so the bubble and its text must be in place by the
        // time the call returns, and likewise the emoticon.
        chatter->RpcShowChat("hello");
        EXPECT_TRUE(chatter->chatBubbleRoot->ActiveSelf());
        EXPECT_EQ(chatter->chatBubbleText->GetText(), "hello");
        chatter->RpcShowEmoticon(0);
        ASSERT_TRUE(chatter->emoticons[0]);
        EXPECT_TRUE(chatter->emoticons[0]->ActiveSelf());
    }
    // The players' and the bots' templates of every rule, the battle royale's own among them.
    for (const char* shipped : {"Character", "Bot", "BRCharacter", "BRBot"})
        EXPECT_NE(std::find(characters.begin(), characters.end(), shipped), characters.end()) << shipped;
}

}  // namespace
}  // namespace arena::testing
