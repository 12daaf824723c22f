// The scored character's block of the replicated state, byte for byte.

#include <gtest/gtest.h>

#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns the bytes of one WriteState call. `changed` receives its result, which tells whether a
// field of the base class was written, not whether bytes were: a mask of 0x20 alone yields one
// byte and false.
Bytes Block(BaseNetworkGameCharacter& c, bool initial, bool* changed = nullptr) {
    NetWriter w;
    const bool wrote = c.WriteState(w, initial);
    if (changed) *changed = wrote;
    return Bytes(w.Bytes().begin(), w.Bytes().end());
}

class CharacterStateTest : public MatchTest {
protected:
    TestScoredCharacter* Make() {
        return SceneObject::Create("c")->AddComponent<TestScoredCharacter>();
    }
};

TEST_F(CharacterStateTest, InitialBlockHoldsEveryFieldInOrder) {
    TestScoredCharacter* c = Make();
    c->playerName = "Al";
    c->score = -1;
    c->killCount = 3;
    c->assistCount = 0;
    c->dieCount = 250;
    // No mask precedes an initial block. The name is its length and bytes, and the numbers have
    // variable length: -1 is written as 0xFFFFFFFF behind the prefix FB, 3 and 0 take one byte
    // each, and 250 takes two, F1 and 250 - 240 = 0A.
    EXPECT_EQ(Block(*c, true), (Bytes{0x02, 'A', 'l', 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0xF1, 0x0A}));

    TestScoredCharacter* copy = Make();
    const Bytes bytes = Block(*c, true);
    NetReader r(bytes);
    copy->ReadState(r, true);
    EXPECT_TRUE(r.Ok());
    // Leftover bytes would shift whatever is read after this block.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(copy->playerName.Get(), "Al");
    EXPECT_EQ(copy->score.Get(), -1);
    EXPECT_EQ(copy->dieCount.Get(), 250);
}

TEST_F(CharacterStateTest, LaterBlocksCarryTheMaskAndOnlyTheDirtyFields) {
    struct Case {
        const char* what;
        uint32_t mask;
        Bytes expected;
        bool changed;
    };
    // In the first case the score bit 0x02 and the death bit 0x10 make the mask 0x12, followed by
    // the values 7 and 2; the assists are set to 4 below but stay out, as their bit is clear.
    const Case cases[] = {
        {"score and deaths",
         BaseNetworkGameCharacter::kScoreBit | BaseNetworkGameCharacter::kDieCountBit,
         {0x12, 0x07, 0x02},
         true},
        {"name only", BaseNetworkGameCharacter::kPlayerNameBit, {0x01, 0x02, 'B', 'o'}, true},
        // A derived class's bit only: the whole mask, and nothing of this class.
        {"none of the five", 0x20, {0x20}, false},
        {"a derived bit next to a base one",
         0x20 | BaseNetworkGameCharacter::kAssistCountBit,
         {0x28, 0x04},
         true},
    };
    for (const Case& c : cases) {
        TestScoredCharacter* ch = Make();
        // Store sets a value without marking it dirty, so the mask is exactly what SetDirtyBit
        // adds.
        ch->playerName.Store("Bo");
        ch->score.Store(7);
        ch->assistCount.Store(4);
        ch->dieCount.Store(2);
        ch->SetDirtyBit(c.mask);
        bool changed = false;
        EXPECT_EQ(Block(*ch, false, &changed), c.expected) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;

        // The reader takes exactly the fields whose bits are set.
        TestScoredCharacter* mirror = Make();
        mirror->playerName.Store("old");
        NetReader r(c.expected);
        mirror->ReadState(r, false);
        EXPECT_TRUE(r.Ok() && r.Remaining() == 0) << c.what;
        EXPECT_EQ(mirror->playerName.Get(), (c.mask & 1) ? "Bo" : "old") << c.what;
        EXPECT_EQ(mirror->score.Get(), (c.mask & 2) ? 7 : 0) << c.what;
    }
}

TEST_F(CharacterStateTest, SettersMarkTheirBitsAndResetsZero) {
    TestScoredCharacter* c = Make();
    c->score = 5;
    c->killCount = 1;
    EXPECT_EQ(c->DirtyBits(), BaseNetworkGameCharacter::kScoreBit | BaseNetworkGameCharacter::kKillCountBit);
    // Forgets the marks of the assignments, so that the bits checked below come from the resets.
    c->ClearDirtyBits();
    c->ResetScore();
    c->ResetDieCount();  // already 0: nothing to send
    EXPECT_EQ(c->score.Get(), 0);
    EXPECT_EQ(c->DirtyBits(), BaseNetworkGameCharacter::kScoreBit);
}

TEST_F(CharacterStateTest, ATruncatedBlockFailsTheReader) {
    TestScoredCharacter* c = Make();
    c->playerName.Store("keep");
    // The length byte promises five characters and only one follows.
    const Bytes cut{0x03, 0x05, 'a'};  // name and score dirty, name cut short
    NetReader r(cut);
    c->ReadState(r, false);
    EXPECT_FALSE(r.Ok());
    // The old name stays; a half-read "a" must not replace it.
    EXPECT_EQ(c->playerName.Get(), "keep");
}

}  // namespace
}  // namespace arena::testing
