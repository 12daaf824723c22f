// The stat block and its wire form, level-scaled integers, weapon attack animations and bot presets.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <set>

#include "engine/base/random.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"
#include "src/data/bot_data.h"
#include "src/data/character_stats.h"
#include "src/data/int_attribute.h"
#include "src/data/weapon_data.h"

namespace arena {
namespace {

// Values that a careless sum or copy would change: negative integers, the int32 maximum, a
// negative zero, infinity and the smallest denormal. The arithmetic test and the round-trip test
// both start from this block, so a new value here must suit both.
CharacterStats Sample() {
    CharacterStats s;
    s.addMaxHp = -5;
    s.addMaxArmor = 300;
    s.addMoveSpeed = std::numeric_limits<int32_t>::max();
    s.addWeaponDamageRate = 0.1f;
    s.addReduceDamageRate = -0.25f;
    s.addArmorReduceDamage = 1e-30f;
    s.addExpRate = 3;
    s.addScoreRate = std::numeric_limits<float>::infinity();
    s.addHpRecoveryRate = -0.0f;
    s.addArmorRecoveryRate = 123456.789f;
    s.addDamageRateLeechHp = std::numeric_limits<float>::denorm_min();
    return s;
}

TEST(CharacterStatsTest, SumAndDifferenceAreFieldWise) {
    const CharacterStats a = Sample();
    CharacterStats b;
    b.addMaxHp = 7;
    b.addMoveSpeed = 1;  // wraps past the int32 maximum and back
    b.addExpRate = 0.5f;
    const CharacterStats sum = a + b;
    EXPECT_EQ(sum.addMaxHp, 2);
    // The maximum plus 1 must land on the minimum, and taking the 1 away below must return to the
    // maximum, so a stat that is added and later removed leaves no trace even after overflowing.
    EXPECT_EQ(sum.addMoveSpeed, std::numeric_limits<int32_t>::min());
    EXPECT_FLOAT_EQ(sum.addExpRate, 3.5f);
    EXPECT_FLOAT_EQ(sum.addArmorRecoveryRate, 123456.789f);
    const CharacterStats back = sum - b;
    EXPECT_EQ(back.addMaxHp, a.addMaxHp);
    EXPECT_EQ(back.addMaxArmor, a.addMaxArmor);
    EXPECT_EQ(back.addMoveSpeed, a.addMoveSpeed);
}

TEST(CharacterStatsTest, WireFormIsPackedIntsThenFloats) {
    CharacterStats s;
    s.addMaxHp = 1;
    s.addMaxArmor = 241;
    s.addMoveSpeed = -1;
    s.addWeaponDamageRate = 1.0f;
    NetWriter w;
    WriteCharacterStats(w, s);
    const std::vector<uint8_t> expected = {
        0x01,                          // addMaxHp
        0xF1, 0x01,                    // addMaxArmor 241: two bytes
        0xFB, 0xFF, 0xFF, 0xFF, 0xFF,  // addMoveSpeed -1 as its 32-bit pattern (not zig-zag): five bytes
        0x00, 0x00, 0x80, 0x3F,        // addWeaponDamageRate 1.0f, little-endian
    };
    const auto bytes = w.Bytes();
    // The prefix is 1 + 2 + 5 + 4 = 12 bytes, and the seven floats after it take 4 bytes each, 40
    // in all. This has to be an ASSERT: with fewer bytes the range built on the next line would
    // run past the end.
    ASSERT_EQ(bytes.size(), expected.size() + 7 * 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
}

TEST(CharacterStatsTest, BlockRoundTripsBitForBitAndRejectsTruncation) {
    const CharacterStats s = Sample();
    NetWriter w;
    WriteCharacterStats(w, s);
    NetReader r(w.Bytes());
    CharacterStats back;
    ASSERT_TRUE(ReadCharacterStats(r, back));
    // Nothing may be left over, or whatever follows the block in a message would be read from the
    // wrong offset.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(back.addMaxHp, s.addMaxHp);
    EXPECT_EQ(back.addMoveSpeed, s.addMoveSpeed);
    // Bits are compared instead of values because -0.0f == 0.0f holds, so a lost sign would pass
    // an ordinary comparison.
    for (auto field : {&CharacterStats::addWeaponDamageRate, &CharacterStats::addReduceDamageRate,
                       &CharacterStats::addArmorReduceDamage, &CharacterStats::addExpRate,
                       &CharacterStats::addScoreRate, &CharacterStats::addHpRecoveryRate,
                       &CharacterStats::addArmorRecoveryRate, &CharacterStats::addDamageRateLeechHp})
        EXPECT_EQ(std::bit_cast<uint32_t>(back.*field), std::bit_cast<uint32_t>(s.*field));

    // One missing byte cuts only the last float, so every earlier field could still be read. The
    // target must keep its 42 instead of taking the block's -5: a failed read leaves no
    // half-filled stats.
    NetReader shortReader(w.Bytes().first(w.Size() - 1));
    CharacterStats untouched;
    untouched.addMaxHp = 42;
    EXPECT_FALSE(ReadCharacterStats(shortReader, untouched));
    EXPECT_EQ(untouched.addMaxHp, 42);
}

// The expected values follow min + (max - min) * ((level - 1) / (maxLevel - 1)) ^ growth. Level 6
// of 11 is halfway: growth 1 gives 10 + 100 * 0.5 = 60, growth 2 gives 10 + 100 * 0.25 = 35.
// Levels outside 1..maxLevel count as the nearest end, and a maxLevel of 1 or 0 must not divide by
// zero.
TEST(IntAttributeTest, CalculateFollowsTheCurveBetweenClampedLevels) {
    struct Case {
        int32_t min, max;
        float growth;
        int32_t level, maxLevel, expected;
    };
    const Case cases[] = {
        {10, 110, 1, 1, 11, 10},   {10, 110, 1, 6, 11, 60}, {10, 110, 1, 11, 11, 110},
        {10, 110, 1, 50, 11, 110}, {10, 110, 1, 0, 11, 10}, {10, 110, 1, -3, 11, 10},
        {10, 110, 2, 6, 11, 35},   {0, 10, 1, 2, 4, 4},      // 3.33 rounds up
        {10, 110, 2, 5, 1, 10},    {10, 110, 1, 5, 0, 10},   // one level: the minimum
        {10, 110, 0, 1, 11, 110},  {10, 110, 0, 1, 1, 110},  // growth 0: the maximum everywhere
        {100, 0, 1, 6, 11, 50},                              // falling values
    };
    for (const Case& c : cases) {
        const IntAttribute a{c.min, c.max, c.growth};
        EXPECT_EQ(a.Calculate(c.level, c.maxLevel), c.expected)
            << c.min << ".." << c.max << " growth " << c.growth << " level " << c.level << "/" << c.maxLevel;
    }
}

// The duration serves as a tag that tells apart two animations sharing an action id.
AttackAnimation Animation(int32_t actionId, float duration) {
    AttackAnimation a;
    a.actionId = actionId;
    a.animationDuration = duration;
    return a;
}

TEST(WeaponDataTest, AttackAnimationsAreKeyedByActionIdInFirstOrder) {
    WeaponData w;
    EXPECT_FALSE(w.GetRandomAttackAnimation());
    // Id 3 comes twice: the later entry replaces the value (duration 9) but keeps the first one's
    // place, so the order is 3, then 1.
    w.attackAnimations = {Animation(3, 1), Animation(1, 2), Animation(3, 9)};
    w.SetupAnimations();
    w.SetupAnimations();  // running it again changes nothing
    ASSERT_EQ(w.AttackAnimations.Size(), 2u);
    EXPECT_EQ(w.AttackAnimations.At(0).first, 3);
    EXPECT_EQ(w.AttackAnimations.At(0).second.animationDuration, 9);
    EXPECT_EQ(w.AttackAnimations.At(1).first, 1);

    std::set<int32_t> seen;
    // With two equally likely ids, 64 draws miss one of them with a chance of about 2^-63, so no
    // seed is needed.
    for (int i = 0; i < 64; ++i) seen.insert(w.GetRandomAttackAnimation()->actionId);
    EXPECT_EQ(seen, (std::set<int32_t>{1, 3}));
}

class BotDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Position 0 is shared by W0, W2 and W5, position 1 by W1 and W4, and W3 is alone at
        // position 2.
        const int32_t positions[] = {0, 1, 0, 2, 1, 0};
        for (int i = 0; i < 6; ++i) {
            auto w = std::make_unique<WeaponData>();
            w->SetName("W" + std::to_string(i));
            w->equipPosition = positions[i];
            // The raw pointer is taken before the move, which empties w. It stays valid because
            // moving a unique_ptr does not move the weapon.
            weapons.push_back(w.get());
            owned.push_back(std::move(w));
        }
    }
    std::vector<std::unique_ptr<WeaponData>> owned;
    std::vector<const WeaponData*> weapons;
};

TEST_F(BotDataTest, WeaponsKeepOnePerPositionInFirstPositionOrder) {
    struct Case {
        std::vector<int32_t> indexes;
        std::string expected;
    };
    // In {0, 1, 2}, W0 opens position 0, W1 opens position 1, then W2 replaces W0 in place. In {3,
    // 1, 4}, W4 replaces W1 the same way.
    const Case cases[] = {
        {{2, 5}, "W5"},        // one position: the later weapon
        {{0, 1, 2}, "W2|W1"},  // position 0 keeps its first place
        {{3, 1, 4}, "W3|W4"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        BotData bot;
        bot.weaponDataIndexes = c.indexes;
        EXPECT_EQ(bot.GetSelectWeapons(weapons), c.expected);
    }
}

TEST_F(BotDataTest, OutOfRangeIndexesPickAtRandomOnEveryCall) {
    // A fixed seed makes the draws repeatable. Unseeded, 60 draws would miss one of the six
    // weapons about once in ten thousand runs.
    Random::Seed(7);
    BotData bot;
    bot.headDataIndex = -1;
    bot.characterDataIndex = 1;
    // A single index keeps each result to one weapon name, so the set below counts weapons and not
    // combinations.
    bot.weaponDataIndexes = {99};
    const std::vector<std::string> heads = {"H0", "H1", "H2"};
    std::set<std::string> seenHeads, seenWeapons;
    for (int i = 0; i < 60; ++i) {
        seenHeads.insert(bot.GetSelectHead(heads));
        seenWeapons.insert(bot.GetSelectWeapons(weapons));
        // An index in range is never randomised, even while the head and weapon beside it are.
        EXPECT_EQ(bot.GetSelectCharacter({"C0", "C1"}), "C1");
    }
    EXPECT_EQ(seenHeads.size(), 3u);
    EXPECT_EQ(seenWeapons.size(), 6u);
    // 5 is the last valid index of six, so it must give exactly that weapon and not a random one.
    EXPECT_EQ(BotData::GetSelectWeapon(5, weapons), weapons[5]);

    // An empty catalog gives nothing instead of indexing past the end.
    EXPECT_EQ(bot.GetSelectHead({}), "");
    EXPECT_EQ(BotData::GetSelectWeapon(-1, {}), nullptr);
    EXPECT_EQ(bot.GetSelectWeapons({}), "");
}

}  // namespace
}  // namespace arena
