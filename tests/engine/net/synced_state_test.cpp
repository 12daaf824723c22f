// State blocks, synced fields, synced lists and value codecs, without a network.

#include <gtest/gtest.h>

#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

/// A class chain: TestPawn's block (bits 0x1-0x4) first, then this class's (bit 0x10).
class TestHero : public TestPawn {
    ARENA_OBJECT(TestHero, TestPawn)
public:
    // Bits are shared by the whole chain, as the object has one dirty mask, so this one has to
    // stay clear of the base's.
    SyncedField<float> speed{this, 0x10, 1.0f};
    bool WriteState(NetWriter& w, bool initial) override {
        const bool changed = TestPawn::WriteState(w, initial);
        // WriteSyncedFields stands left of the || so that it runs even when the base part has
        // changed; the other way round this class's block would be missing from the message.
        return WriteSyncedFields(w, initial, speed) || changed;
    }
    void ReadState(NetReader& r, bool initial) override {
        // Same order as WriteState: nothing in the bytes tells where one block ends, so a swap
        // would read the wrong fields.
        TestPawn::ReadState(r, initial);
        ReadSyncedFields(r, initial, speed);
    }
};

}  // namespace

ARENA_REGISTER(TestHero)

namespace {

std::vector<uint8_t> Bytes(const NetWriter& w) {
    return {w.Data(), w.Data() + w.Size()};
}

class SyncedState : public testing::EngineTest {
protected:
    TestHero* MakeHero() { return SceneObject::Create("hero")->AddComponent<TestHero>(); }
};

TEST_F(SyncedState, DerivedBlockFollowsTheBaseBlockEachWithTheMask) {
    TestHero* hero = MakeHero();
    NetWriter w;
    EXPECT_TRUE(hero->WriteState(w, true));
    // health 100, title "", items (u16 0), speed 1.0: every field, no mask.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));

    hero->title = "ab";
    hero->speed = 2.0f;
    EXPECT_EQ(hero->DirtyBits(), 0x12u);
    w.Reset();
    EXPECT_TRUE(hero->WriteState(w, false));
    // Both blocks open with the full mask 0x12, title's 0x2 and speed's 0x10, the other class's
    // bit included, and go on with the class's own fields.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x12, 0x02, 'a', 'b', 0x12, 0x00, 0x00, 0x00, 0x40}));

    // Only the derived class changed: the base part is its mask alone and reports no change.
    hero->ClearDirtyBits();
    hero->speed = 3.0f;
    w.Reset();
    NetWriter baseOnly;
    // The qualified call runs the base part alone.
    EXPECT_FALSE(hero->TestPawn::WriteState(baseOnly, false));
    EXPECT_EQ(Bytes(baseOnly), (std::vector<uint8_t>{0x10}));
    EXPECT_TRUE(hero->WriteState(w, false));
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x10, 0x10, 0x00, 0x00, 0x40, 0x40}));
}

TEST_F(SyncedState, HooksRunForDeltasOnlyAndReceiveTheValue) {
    TestHero* source = MakeHero();
    TestHero* copy = MakeHero();
    source->title = "first";
    source->health = -1;
    NetWriter w;
    source->WriteState(w, true);
    NetReader initial(w.Bytes());
    copy->ReadState(initial, true);
    ASSERT_TRUE(initial.Ok());
    EXPECT_EQ(initial.Remaining(), 0u);
    EXPECT_EQ(copy->title.Get(), "first");
    EXPECT_EQ(copy->health.Get(), -1);
    EXPECT_TRUE(copy->events.empty()) << "the initial block runs no hook";

    // Leaves title as the one dirty field of the delta, so health must come through untouched.
    source->ClearDirtyBits();
    source->title = "second";
    w.Reset();
    source->WriteState(w, false);
    NetReader delta(w.Bytes());
    copy->ReadState(delta, false);
    ASSERT_TRUE(delta.Ok());
    EXPECT_EQ(copy->events, std::vector<std::string>{"hook:second"});
    EXPECT_EQ(copy->title.Get(), "second");
    EXPECT_EQ(copy->health.Get(), -1) << "fields without their bit are not read";
}

TEST_F(SyncedState, TruncatedBlockFailsTheReaderAndKeepsValues) {
    TestHero* source = MakeHero();
    TestHero* copy = MakeHero();
    source->title = "a long enough title";
    NetWriter w;
    source->WriteState(w, false);
    // The delta is 22 bytes: mask, length 19, 19 characters and the derived block's mask. Without
    // the last 3 the title ends after 17 characters, so the string read fails and neither the
    // value nor its hook may act on the part that came.
    NetReader cut(w.Data(), w.Size() - 3);
    copy->ReadState(cut, false);
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(copy->title.Get(), "");
    EXPECT_TRUE(copy->events.empty());
}

TEST_F(SyncedState, SettingTheSameValueLeavesTheFieldClean) {
    TestHero* hero = MakeHero();
    // 100 and the empty string are the values a new hero has, so these two assignments change
    // nothing.
    hero->health = 100;
    hero->title = "";
    EXPECT_EQ(hero->DirtyBits(), 0u);
    // Store changes the value without marking it for sending.
    hero->title.Store("quiet");
    EXPECT_EQ(hero->DirtyBits(), 0u);
    hero->health = 99;
    EXPECT_EQ(hero->DirtyBits(), 0x1u);
}

TEST_F(SyncedState, ListWholeFormAndChangesThatDoNotFit) {
    TestHero* hero = MakeHero();
    hero->items.Add({7, "a"});
    hero->items.Add({-1, ""});
    NetWriter w;
    hero->items.Write(w);
    // The count goes first as 16 bits, then each element as its number and its string; -1 takes
    // five bytes.
    EXPECT_EQ(Bytes(w),
              (std::vector<uint8_t>{0x02, 0x00, 0x07, 0x01, 'a', 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));

    TestHero* copy = MakeHero();
    std::vector<std::pair<SyncedListOp, int>> seen;
    copy->items.changed.Add([&](SyncedListOp op, int index) { seen.emplace_back(op, index); });
    NetReader whole(w.Bytes());
    copy->items.Read(whole, true);
    EXPECT_EQ(copy->items.Items(), hero->items.Items());

    // The missing byte is the empty string's length in the second element, so the first element
    // reads fine before the failure.
    NetReader cut(w.Data(), w.Size() - 1);
    copy->items.Read(cut, true);
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(copy->items.Count(), 2u) << "a failed read leaves the list as it was";

    struct Case {
        SyncedListOp op;
        std::vector<uint8_t> body;
        bool fits;
    };
    // The cases run in order on the same two-element list: index 1 is the last, 2 is past the end.
    // After the removal one element is left for Clear to take.
    const Case cases[] = {
        {SyncedListOp::Set, {0x01, 0x05, 0x00}, true},
        {SyncedListOp::Set, {0x02, 0x05, 0x00}, false},  // index past the end
        {SyncedListOp::RemoveAt, {0x09}, false},
        {SyncedListOp::Add, {0x05}, false},         // element cut short
        {static_cast<SyncedListOp>(9), {}, false},  // unknown operation
        {SyncedListOp::RemoveAt, {0x00}, true},
        {SyncedListOp::Clear, {}, true},
    };
    for (const Case& c : cases) {
        NetReader r(c.body.data(), c.body.size());
        EXPECT_EQ(copy->items.ApplyChange(c.op, r), c.fits) << static_cast<int>(c.op);
    }
    EXPECT_TRUE(copy->items.Empty());
    // Refused changes raise no event. -1 stands for the list as a whole, where no single element
    // is meant.
    EXPECT_EQ(seen, (std::vector<std::pair<SyncedListOp, int>>{{SyncedListOp::Replaced, -1},
                                                               {SyncedListOp::Set, 1},
                                                               {SyncedListOp::RemoveAt, 0},
                                                               {SyncedListOp::Clear, -1}}));
}

TEST_F(SyncedState, ListCallsOutOfRangeAreLoggedAndIgnored) {
    TestHero* hero = MakeHero();
    LogCapture log;
    // Set on an empty list does not append.
    hero->items.Set(0, {1, "x"});
    hero->items.RemoveAt(3);
    EXPECT_TRUE(hero->items.Empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(NetCodecs, GameIntegersTravelAsTheirBitPatternAndRangesAreChecked) {
    NetWriter w;
    NetCodec<int32_t>::Write(w, -1);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF, 0xFF}));
    NetReader r(w.Bytes());
    int32_t back = 0;
    NetCodec<int32_t>::Read(r, back);
    EXPECT_EQ(back, -1);

    w.Reset();
    w.WritePackedUInt32(300);
    NetReader tooBig(w.Bytes());
    uint8_t small = 0;
    // 300 does not fit 8 bits. The reader has to fail, as cutting it to 44 would pass a wrong
    // value on.
    NetCodec<uint8_t>::Read(tooBig, small);
    EXPECT_FALSE(tooBig.Ok());
}

}  // namespace
}  // namespace arena::testing
