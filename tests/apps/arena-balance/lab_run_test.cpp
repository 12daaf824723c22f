// A tiny seeded lab run: its matches played in forked processes give the same records whatever
// the order the processes end in.

#include <gtest/gtest.h>

#include "apps/arena-balance/lab_match.h"
#include "apps/arena-balance/lab_pool.h"
#include "apps/arena-balance/lab_record.h"
#include "tests/support/test_support.h"

namespace arena::lab {
namespace {

TEST(LabRun, TheSameSeedsGiveTheSameCsvTwice) {
    std::vector<MatchJob> jobs;
    for (uint32_t seed = 1; seed <= 3; ++seed)
        jobs.push_back({jobs.size(), "baseline", "Deathmatch", "", "hard+normal", 6, 20, seed, false});
    const MatchSetup setup{(testing::SourceDir() / "assets").string(), {}, 1};
    const MatchPlayer play = [&setup](const MatchJob& job) { return PlayMatch(job, setup); };

    const std::vector<MatchRecord> first = PlayAll(jobs, 3, play);
    const std::vector<MatchRecord> second = PlayAll(jobs, 1, play);
    ASSERT_EQ(first.size(), 3u);
    int kills = 0;
    for (const MatchRecord& r : first) {
        EXPECT_EQ(r.error, "");
        EXPECT_NEAR(r.length, 20, 0.1);
        kills += r.kills;
    }
    EXPECT_GT(kills, 0) << "the bots fought";
    EXPECT_EQ(RecordsCsv(first), RecordsCsv(second));
}

}  // namespace
}  // namespace arena::lab
