/*
 * Checks that bans are kept by host, end at their time and live on in a file. Times are passed in
 * as plain numbers, so no test waits for a clock. Each reload uses a new BanList, which can know
 * only what was written.
 */
#include "apps/arena-server/ban_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_support.h"

namespace arena::server {
namespace {

TEST(BanList, BansHoldUntilTheirTimeAndSurviveAReload) {
    testing::TempDir dir;
    // The data directory does not exist yet, so loading must cope with that and adding must create
    // it.
    const auto path = dir.Path() / "data" / BanList::FileName;
    BanList bans;
    bans.Load(path);
    // Sixty from 1000 ends at 1060: still banned at 1059, free at 1060.
    ASSERT_TRUE(bans.Add("10.0.0.1:5555", 60, 1000)) << "a connection's address bans its host";
    ASSERT_TRUE(bans.Add("10.0.0.2", 0, 1000));
    EXPECT_TRUE(bans.IsBanned("10.0.0.1:7000", 1059));
    EXPECT_FALSE(bans.IsBanned("10.0.0.1:7000", 1060)) << "over at its time";
    EXPECT_TRUE(bans.IsBanned("10.0.0.2:1", 1'000'000'000)) << "0 is for good";
    EXPECT_FALSE(bans.IsBanned("10.0.0.3:1", 1000));

    BanList reloaded;
    reloaded.Load(path);
    EXPECT_TRUE(reloaded.IsBanned("10.0.0.1:1", 1030));
    EXPECT_TRUE(reloaded.Remove("10.0.0.2", 1030));
    EXPECT_FALSE(reloaded.Remove("10.0.0.2", 1030));
    BanList again;
    again.Load(path);
    EXPECT_FALSE(again.IsBanned("10.0.0.2:1", 1030)) << "a lifted ban is written too";
}

TEST(BanList, LinesThatAreNoBanAreLeftOutAndTheRestCount) {
    testing::TempDir dir;
    const auto path = dir.Path() / BanList::FileName;
    // Only the first and last lines are bans; a negative time is refused.
    std::ofstream(path) << "10.0.0.1 0\nnot-an-address 0\n10.0.0.2 soon\n10.0.0.3 -5\n\n10.0.0.4 0\n";
    BanList bans;
    bans.Load(path);
    EXPECT_EQ(bans.Active(0).size(), 2u);
    EXPECT_TRUE(bans.IsBanned("10.0.0.4:1", 0));
}

}  // namespace
}  // namespace arena::server
