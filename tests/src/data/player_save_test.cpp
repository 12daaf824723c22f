// The player profile: stored keys and formats, defaults, the guest name, the weapons text.

#include <gtest/gtest.h>

#include <regex>

#include "src/data/player_save.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

using testing::DataTest;
using WeaponMap = PlayerSave::WeaponMap;

// The first read finds no saved name, so it draws one and stores it under SavePlayerName. The
// second read then returns that same name, and a later SetPlayerName replaces it.
TEST_F(DataTest, GuestNameIsDrawnOnceAndStored) {
    const std::string name = PlayerSave::GetPlayerName();
    EXPECT_TRUE(std::regex_match(name, std::regex("Guest-[0-9]{4}"))) << name;
    EXPECT_NE(name, "Guest-0000");
    EXPECT_EQ(Prefs().GetString("SavePlayerName"), name);
    EXPECT_EQ(PlayerSave::GetPlayerName(), name);
    PlayerSave::SetPlayerName("Rook");
    EXPECT_EQ(PlayerSave::GetPlayerName(), "Rook");

    // The number is padded with zeros to four digits, so 42 becomes 0042 and the name keeps one
    // length.
    EXPECT_EQ(PlayerSave::GuestName(42), "Guest-0042");
    EXPECT_EQ(PlayerSave::GuestName(1), "Guest-0001");
    EXPECT_EQ(PlayerSave::GuestName(9998), "Guest-9998");
}

TEST_F(DataTest, ProfileDefaultsAreReadWithoutWriting) {
    EXPECT_EQ(PlayerSave::GetLevel(), 1);
    EXPECT_EQ(PlayerSave::GetExp(), 0);
    EXPECT_EQ(PlayerSave::GetCharacter(), 0);
    EXPECT_EQ(PlayerSave::GetHead(), 0);
    EXPECT_TRUE(PlayerSave::GetWeapons().Empty());
    // Reading a default must not create its key, so HasKey still tells a value that was never
    // saved from one saved as the default.
    for (std::string_view key : {PlayerSave::KeyLevel, PlayerSave::KeyExp, PlayerSave::KeyCharacter,
                                 PlayerSave::KeyHead, PlayerSave::KeyWeapons})
        EXPECT_FALSE(Prefs().HasKey(key)) << key;
}

TEST_F(DataTest, ProfileValuesLiveUnderTheirKeysAndSurviveReopening) {
    PlayerSave::SetCharacter(3);
    PlayerSave::SetHead(2);
    PlayerSave::SetLevel(7);
    PlayerSave::SetExp(45);
    PlayerSave::SetWeapons({{1, 5}, {0, 2}});
    // Reopens the store between writing and reading, so the checks below see what was persisted.
    PrefsStore::ResetDefaultForTests();
    // The keys are spelled out here instead of using the Key constants, so changing a constant,
    // which would orphan existing saves, fails this test.
    EXPECT_EQ(Prefs().GetInt("SaveSelectCharacter"), 3);
    EXPECT_EQ(Prefs().GetInt("SaveSelectHead"), 2);
    EXPECT_EQ(Prefs().GetInt("SaveLevelPlayer"), 7);
    EXPECT_EQ(Prefs().GetInt("SaveExpPlayer"), 45);
    EXPECT_EQ(Prefs().GetString("SaveSelectWeapons"), "1:5|0:2");  // the map's own order
    EXPECT_EQ(PlayerSave::GetWeapons(), (WeaponMap{{1, 5}, {0, 2}}));

    PlayerSave::SetWeapons({});
    EXPECT_TRUE(Prefs().HasKey("SaveSelectWeapons"));
    EXPECT_EQ(Prefs().GetString("SaveSelectWeapons"), "");
    EXPECT_TRUE(PlayerSave::GetWeapons().Empty());
}

TEST(PlayerSaveWeaponsTest, ParsingSkipsMalformedItemsAndKeepsTheFirstOfAPosition) {
    struct Case {
        const char* text;
        WeaponMap expected;
    };
    // An item needs exactly two integers, so 0:2:3 and 4: are dropped while their neighbours
    // survive. Spaces and a plus sign are accepted, and 99999999999 is dropped because it does not
    // fit in 32 bits.
    const Case cases[] = {
        {"0:2|1:5", {{0, 2}, {1, 5}}},
        {"0:2||1:5", {{0, 2}, {1, 5}}},
        {"0:2:3|abc|1:4", {{1, 4}}},
        {"1:4|1:6", {{1, 4}}},
        {" 2 : 3 |+1:-4", {{2, 3}, {1, -4}}},
        {"1:x|:3|4:|99999999999:1", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerSave::ParseWeapons(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(PlayerSave::FormatWeapons({{0, 2}, {1, 5}}), "0:2|1:5");
    EXPECT_EQ(PlayerSave::FormatWeapons({}), "");
}

}  // namespace
}  // namespace arena
