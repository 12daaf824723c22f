// Chat lines and emoticons between two clients through one server over ENet: what the other
// player's copy shows and for how long, and what the server refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_layer_messages.h"
#include "src/match/chat_bubble.h"
#include "src/match/chatter_entity.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

constexpr int kEmoticons = 3;

// Players carry a chatter whose bubble (a panel with a text, three emoticons) is cloned from a
// template, as the shipped character attaches the shipped bubble.
class ChatTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        SceneObject* bubble = World::Get().CreateTemplate("Bubble");
        auto* parts = bubble->AddComponent<ChatBubble>();
        // The text hangs under the panel but the emoticons directly under the bubble, so hiding
        // the panel hides the line and leaves the emoticons alone.
        SceneObject* panel = World::Get().CreateObject("panel", &bubble->GetTransform());
        parts->bubbleRoot = panel;
        parts->text = World::Get().CreateObject("text", &panel->GetTransform())->AddComponent<Text>();
        for (int i = 0; i < kEmoticons; ++i) {
            SceneObject* e = World::Get().CreateObject("emoticon" + std::to_string(i), &bubble->GetTransform());
            parts->emoticons.emplace_back(e);
        }
        // Added to the player template before a server starts, so each character cloned from it
        // later has a chatter.
        playerTemplate->AddComponent<ChatterEntity>()->chatBubbleTemplate = TemplateRef<SceneObject>(bubble, "Bubble");
    }

    /// Server, and two clients that each see the other's character.
    void JoinTwo() {
        server = StartServer();
        a = JoinClient(*server, "ann");
        b = JoinClient(*server, "bob");
        mine = LocalCharacter(*a)->Object().GetComponent<ChatterEntity>();
        // Ann's character reaches bob's client over the network some frames after he joins; until
        // then the lookup gives null.
        ASSERT_TRUE(StepUntil([&] { return ChatterOn(*b) != nullptr; })) << "bob never saw ann";
        theirs = ChatterOn(*b);
    }
    /// Ann's chatter as `m` sees it.
    ChatterEntity* ChatterOn(const NetManager& m) const {
        // The net id is what the copies of one character have in common; each manager has its own
        // object for it, so a pointer from one side is of no use on another.
        NetIdentity* identity = m.FindObject(mine->GetNetId());
        return identity ? identity->GetComponent<ChatterEntity>() : nullptr;
    }
    static bool BubbleShown(const ChatterEntity& c) { return c.chatBubbleRoot->ActiveSelf(); }
    static std::string BubbleText(const ChatterEntity& c) { return c.chatBubbleText->GetText(); }
    // One flag per emoticon in list order, so that comparing the whole list also shows that the
    // previous one was switched off.
    static std::vector<bool> EmoticonsShown(const ChatterEntity& c) {
        std::vector<bool> shown;
        for (const Ref<SceneObject>& e : c.emoticons) shown.push_back(e->ActiveSelf());
        return shown;
    }
    /// Frames until `seconds` of real time have passed since `since`.
    static void StepUntilRealTime(double since, double seconds) {
        // The 1e-9 keeps rounding in the subtraction from costing another frame when the time
        // lands exactly on the limit.
        StepUntil([&] { return Time::RealTimeSinceStartup() - since >= seconds - 1e-9; });
    }

    RecordingManager* server = nullptr;
    RecordingManager* a = nullptr;
    RecordingManager* b = nullptr;
    ChatterEntity* mine = nullptr;    ///< ann's chatter on ann's client
    ChatterEntity* theirs = nullptr;  ///< ann's chatter on bob's client
};

TEST_F(ChatTest, BubbleIsClonedHiddenAndTheOwnersChatterIsLocal) {
    JoinTwo();
    ASSERT_TRUE(theirs->chatBubbleRoot && theirs->chatBubbleText);
    EXPECT_EQ(theirs->emoticons.size(), static_cast<size_t>(kEmoticons));
    EXPECT_EQ(theirs->chatBubbleRoot->GetTransform().Parent()->Parent(), &theirs->GetTransform())
        << "the bubble sits under the character";
    EXPECT_FALSE(BubbleShown(*theirs));
    // Both clients run in one process and share this static, so bob's chatter, started later, has
    // replaced ann's.
    EXPECT_EQ(ChatterEntity::Local(), LocalCharacter(*b)->Object().GetComponent<ChatterEntity>())
        << "the last local player to start";
}

TEST_F(ChatTest, LineShowsOnTheOtherClientAndANewerOneRestartsItsTime) {
    JoinTwo();
    mine->CmdSendChat("hello");
    // The line goes from ann's client to the server and from there to both clients, so neither
    // bubble can be expected before some frames have passed.
    ASSERT_TRUE(StepUntil([&] { return BubbleShown(*theirs) && BubbleShown(*mine); }));
    EXPECT_EQ(BubbleText(*theirs), "hello");
    EXPECT_EQ(BubbleText(*mine), "hello") << "the sender sees its own line too";

    // The second line is sent while the first still has about a second to go. At 1.9 s after the
    // second, the first is some 2.9 s old, so a bubble still shown proves that the time was
    // restarted.
    StepUntilRealTime(theirs->lastShowChatBubbleTime, 1.0);
    mine->CmdSendChat("second");
    ASSERT_TRUE(StepUntil([&] { return BubbleText(*theirs) == "second"; }));
    const double secondAt = theirs->lastShowChatBubbleTime;
    StepUntilRealTime(secondAt, 1.9);
    EXPECT_TRUE(BubbleShown(*theirs)) << "past the first line's 2 s, but the second restarted the time";
    StepUntilRealTime(secondAt, 2.0);
    // The wait ends as soon as the limit is reached; one more frame lets the chatter's own update
    // notice it and hide the bubble.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FALSE(BubbleShown(*theirs)) << "2 s after the second line";
}

TEST_F(ChatTest, EmoticonReplacesTheShownOneAndAnUnknownIdChangesNothing) {
    JoinTwo();
    mine->CmdSendEmoticon(1);
    ASSERT_TRUE(StepUntil([&] { return EmoticonsShown(*theirs) == std::vector<bool>{false, true, false}; }));
    mine->CmdSendEmoticon(0);
    ASSERT_TRUE(StepUntil([&] { return EmoticonsShown(*theirs) == std::vector<bool>{true, false, false}; }));
    const double shownAt = theirs->lastShowEmoticonTime;

    LogCapture log;
    mine->CmdSendEmoticon(kEmoticons);  // refused by the server, which has the same three
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "emoticon 3 on object"); }));
    // Ids a client's own copy does not have, however they arrive.
    for (int32_t id : {kEmoticons, -1}) theirs->RpcShowEmoticon(id);
    StepFor(0.1);
    EXPECT_EQ(EmoticonsShown(*theirs), (std::vector<bool>{true, false, false})) << "the shown one stays";
    // An unknown id must not extend the display of the emoticon that is already up.
    EXPECT_EQ(theirs->lastShowEmoticonTime, shownAt) << "and keeps its time";

    mine->CmdSendEmoticon(2);
    ASSERT_TRUE(StepUntil([&]() -> bool { return EmoticonsShown(*theirs)[2]; })) << "a later id still works";
    EXPECT_EQ(EmoticonsShown(*theirs), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(theirs->lastShowEmoticon.Get(), theirs->emoticons[2].Get());
    StepUntilRealTime(theirs->lastShowEmoticonTime, 2.0);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(EmoticonsShown(*theirs), (std::vector<bool>{false, false, false})) << "hidden after its time";
    EXPECT_TRUE(a->IsClientConnected());
}

TEST_F(ChatTest, ServerRefusesBadLinesWithOneLogLineEachAndKeepsTheConnection) {
    JoinTwo();
    // The limit is in bytes. The log quotes 48 bytes of the overlong line and counts 209 more, 257
    // in all: the limit of 256 plus the added 'b'.
    const std::string longest(ChatterEntity::kMaxChatMessageBytes, 'a');
    // The last two lines break UTF-8 in different ways: C3 opens a two-byte sequence that '('
    // cannot continue, and ED A0 80 would encode the surrogate U+D800, which UTF-8 excludes. In
    // the log, control characters and bad bytes are escaped, so a refused line cannot break the
    // log line apart.
    struct Case {
        std::string line;
        std::string logged;  ///< the refusal's reason and the line as logged
    } cases[] = {
        {"", "(blank): \"\""},
        {" \t \n", "(blank): \" \\t \\n\""},
        {longest + "b", "(longer than the chat line limit): \"" + std::string(48, 'a') + "\"...+209 bytes"},
        {"ok \xC3\x28", "(not UTF-8): \"ok \\xC3(\""},
        {"\xED\xA0\x80", "(not UTF-8): \"\\xED\\xA0\\x80\""},
    };
    LogCapture log;
    for (const Case& c : cases) mine->CmdSendChat(c.line);
    mine->CmdSendChat(longest);  // at the limit: relayed, and after the refused ones on one channel
    // Collects each change of the bubble's text during the wait, since a bad line shown for a
    // moment would be overwritten by the time the last one arrives.
    std::vector<std::string> shown;
    ASSERT_TRUE(StepUntil([&] {
        if (BubbleShown(*theirs) && (shown.empty() || shown.back() != BubbleText(*theirs)))
            shown.push_back(BubbleText(*theirs));
        return !shown.empty() && shown.back() == longest;
    }));
    EXPECT_EQ(shown, std::vector<std::string>{longest}) << "no refused line reached a client";
    for (const Case& c : cases) EXPECT_TRUE(log.Contains(LogLevel::Warning, c.logged)) << c.logged;
    // Contains would also be satisfied by a refusal logged twice; counting the lines shows one for
    // each case.
    int refusals = 0;
    for (const LogLine& line : log.Lines()) refusals += line.text.find("chat line on object") != std::string::npos;
    EXPECT_EQ(refusals, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(a->IsClientConnected()) << "bad chat is refused, not a protocol fault";
    mine->CmdSendChat("still here");
    EXPECT_TRUE(StepUntil([&] { return BubbleText(*theirs) == "still here"; }));
}

TEST_F(ChatTest, CommandForAnotherPlayersChatterIsRefused) {
    JoinTwo();
    LogCapture log;
    theirs->CmdSendChat("as ann");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not own it")) << "bob's client does not send it";

    // A forged one from bob's connection is dropped by the server.
    NetWriter forged;
    // Writes by hand what the command would send: message id, call header with object, behaviour
    // index and function hash, then the argument. The layout must be right, or the server would
    // refuse the message for its form and the ownership check would not be reached.
    forged.WriteUInt16(LayerMessageId::Command);
    CallHeader{mine->GetNetId(), static_cast<uint8_t>(mine->BehaviourIndex()),
               NetNameHash("ChatterEntity::OnCmdSendChat")}
        .Write(forged);
    forged.WriteString("as ann");
    b->ClientConnection()->Send(NetChannel::Reliable, forged);
    // Worded differently from the client's "does not own it", so the earlier warning cannot
    // satisfy this wait.
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not own the object"); }));
    // Leaves time for a call relayed in error to reach both clients before the bubbles are
    // checked.
    StepFor(0.2);
    EXPECT_FALSE(BubbleShown(*mine));
    EXPECT_FALSE(BubbleShown(*theirs));
    EXPECT_TRUE(b->IsClientConnected());
}

}  // namespace
}  // namespace arena::testing
