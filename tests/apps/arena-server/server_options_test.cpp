/*
 * Checks how command-line arguments become ServerOptions and which values are refused. Most tests
 * are tables of argument lists run through ParseServerOptions, by way of ParseEachCase where a row
 * also states the expected fields. Game flags with numbers go through FindOutOfRange instead,
 * which looks at the raw arguments and reports the offending flag and value. Two further tests tie
 * the code to its surroundings: the help text to the operations guide, and the largest bot count
 * to the network's packet limit.
 */
#include "apps/arena-server/server_options.h"
#include "engine/net/net_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/enet_server.h"
#include "engine/wire/net_message.h"
#include "src/combat/game_network_manager.h"
#include "src/match/op_msgs.h"
#include "tests/support/test_support.h"

namespace arena::server {
namespace {

// The parser expects a full argument list with the program name first, so the tables can leave it
// out. The list is taken by value, and the insertion does not touch the caller's row.
std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "arena-server");
    return args;
}

/// Parses each case's flags: a refused case must name its first flag in the error; an accepted
/// one goes to `check` with a label of its flags.
template <typename Case, typename Check>
void ParseEachCase(const std::vector<Case>& cases, Check check) {
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        ServerOptions options;
        std::string error;
        // A mismatch here ends the helper, so the rows after it are not run; the label then tells
        // which row it was.
        ASSERT_EQ(ParseServerOptions(WithProgram(c.args), options, error), c.accepted) << label << error;
        if (!c.accepted) {
            // Reads the first argument, so a refused row needs at least one. The empty rows in the
            // tables are accepted ones and do not get here.
            EXPECT_NE(error.find(c.args.front()), std::string::npos) << label << ": " << error;
            continue;
        }
        check(c, options, label);
    }
}

struct UnknownCase {
    std::vector<std::string> args;
    std::vector<std::string> unknown;
};

TEST(ServerOptions, UnknownArgumentsAreCollectedAndTheRestStillApplies) {
    // Unknown flags do not stop the parse; they are gathered in order. In the last row the wrong
    // case makes "-gamebotcount" unknown, and its "4" is then left over as a second unknown
    // argument.
    const std::vector<UnknownCase> cases = {
        {{"-gameServerPort=47101", "--print-scores"}, {"-gameServerPort=47101"}},
        {{"-gameServerPort", "47101", "--print-scores"}, {}},
        {{"--frobnicate", "-gameBotCount", "3", "--print-scores"}, {"--frobnicate"}},
        // The start flag takes no value: what follows it is an argument of its own.
        {{"-gameServerStart", "5", "--print-scores"}, {"5"}},
        // A flag where a value should be is the next flag, not the value.
        {{"-gameRule", "--print-scores", "stray"}, {"stray"}},
        {{"-gamebotcount", "4", "--print-scores"}, {"-gamebotcount", "4"}},
    };
    for (const UnknownCase& c : cases) {
        ServerOptions options;
        std::string error;
        ASSERT_TRUE(ParseServerOptions(WithProgram(c.args), options, error)) << c.args.front() << ": " << error;
        EXPECT_EQ(options.unknownArgs, c.unknown) << c.args.front();
        // Each row contains --print-scores, in the fifth one right after a flag that wants a
        // value. Were it swallowed as the rule's name, this would fail.
        EXPECT_TRUE(options.printScores) << c.args.front() << ": the known flags still count";
    }
}

struct BoundsCase {
    std::vector<std::string> args;
    bool accepted;
};

TEST(ServerOptions, NumbersOutsideWhatTheServerCanServeAreRefused) {
    // Both limits come from the code under test, so the pairs just inside and just outside follow
    // when a limit is changed.
    const std::string maxConnections = std::to_string(NetManager::MaxConnectionLimit());
    const std::string overConnections = std::to_string(NetManager::MaxConnectionLimit() + 1);
    const std::string maxBots = std::to_string(kMaxBotCount);
    const std::string overBots = std::to_string(kMaxBotCount + 1);
    const std::vector<BoundsCase> cases = {
        {{"-gameServerPort", "0"}, true},
        {{"-gameServerPort", "65535"}, true},
        {{"-gameServerPort", "65536"}, false},
        {{"-gameServerPort", "-1"}, false},
        {{"-gameMaxConnections", "1"}, true},
        {{"-gameMaxConnections", maxConnections}, true},
        {{"-gameMaxConnections", overConnections}, false},
        {{"-gameMaxConnections", "5000"}, false},
        {{"-gameMaxConnections", "0"}, false},
        {{"-gameMaxConnections", "-1"}, false},
        {{"-gameBotCount", "0"}, true},
        {{"-gameBotCount", maxBots}, true},
        {{"-gameBotCount", overBots}, false},
        {{"-gameBotCount", "-1"}, false},
        {{"-gameBotCount", " +80000 "}, false},
        {{"-gameBotCount", "99999999999"}, false},  // a number, though beyond int32
        // Not numbers: the start-up falls back to the default without a word.
        {{"-gameBotCount", "many"}, true},
        {{"-gameMaxConnections", "5000x"}, true},
        {{"-gameServerPort", ""}, true},
        {{"-gameServerPort"}, true},
        // The start-up reads the first occurrence; so does the check.
        {{"-gameBotCount", "3", "-gameBotCount", "80000"}, true},
        {{"-gameBotCount", "80000", "-gameBotCount", "3"}, false},
    };
    for (const BoundsCase& c : cases) {
        // One row is a flag without a value, so the second argument is read just when it exists.
        const std::string label = c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "");
        const std::optional<OutOfRange> refused = FindOutOfRange(WithProgram(c.args));
        EXPECT_EQ(!refused, c.accepted) << label;
        // Past this line a refusal exists and was expected. The check also keeps the lines below
        // from reading an empty optional.
        if (!refused || c.accepted) continue;
        EXPECT_EQ(refused->bounds.flag, c.args.front()) << label;
        // The value is reported as it was typed: for " +80000 " the spaces and the sign must still
        // be there.
        EXPECT_EQ(refused->value, c.args[1]) << label;
        EXPECT_NE(refused->Message().find("out of range"), std::string::npos) << refused->Message();
    }
}

TEST(ServerOptions, MatchCycleFlagsAreReadAndBadValuesRefused) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        int matches;
        double pause;
        bool fast;
    };
    // Refused rows stop after `accepted`; their remaining fields are zero and not looked at. Zero
    // matches is what the options hold when nothing is given, yet typing "--matches 0" is refused.
    // --exit-after-match is a short way to say one match.
    const std::vector<Case> cases = {
        {{}, true, 0, 15, false},
        {{"--matches", "3", "--match-pause", "0.5"}, true, 3, 0.5, false},
        {{"--exit-after-match"}, true, 1, 15, false},
        {{"--fast", "--matches", "2"}, true, 2, 15, true},
        {{"--match-pause", "0"}, true, 0, 0, false},
        {{"--matches", "0"}, false},
        {{"--matches", "-2"}, false},
        {{"--matches", "two"}, false},
        {{"--matches"}, false},
        {{"--match-pause", "-1"}, false},
        {{"--match-pause", "soon"}, false},
        {{"--match-pause", "4000"}, false},
    };
    ParseEachCase(cases, [](const Case& c, const ServerOptions& options, const std::string& label) {
        EXPECT_EQ(options.matches, c.matches) << label;
        EXPECT_DOUBLE_EQ(options.matchPause, c.pause) << label;
        EXPECT_EQ(options.fast, c.fast) << label;
    });
}

TEST(ServerOptions, OperationsFlagsAreRangeChecked) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        int metricsPort;
        bool agones;
        double health;
    };
    // A metrics port of -1 stands for no port given and cannot be typed, while 0 is accepted as a
    // port of its own. The health interval accepts 0.25 but neither 0 nor 61, and --agones alone
    // leaves it at 5.
    const std::vector<Case> cases = {
        {{}, true, -1, false, 5},
        {{"--metrics-port", "0"}, true, 0, false, 5},
        {{"--metrics-port", "65535", "--agones"}, true, 65535, true, 5},
        {{"--agones", "--agones-health", "0.25"}, true, -1, true, 0.25},
        {{"--metrics-port", "65536"}, false},
        {{"--metrics-port", "-1"}, false},
        {{"--metrics-port", "http"}, false},
        {{"--metrics-port"}, false},
        {{"--agones-health", "0"}, false},
        {{"--agones-health", "61"}, false},
    };
    ParseEachCase(cases, [](const Case& c, const ServerOptions& options, const std::string& label) {
        EXPECT_EQ(options.metricsPort, c.metricsPort) << label;
        EXPECT_EQ(options.agones, c.agones) << label;
        EXPECT_NEAR(options.agonesHealth, c.health, 1e-6) << label;
    });
}

TEST(ServerOptions, OperationsGuideHoldsTheHelpTextAsPrinted) {
    std::ifstream in(testing::SourceDir() / "docs" / "operations.md");
    // Stops here when the guide cannot be opened, so a missing file does not show up as an
    // outdated help text.
    ASSERT_TRUE(in) << "docs/operations.md";
    std::stringstream guide;
    guide << in.rdbuf();
    // A flag added, renamed or reworded must reach the guide too.
    EXPECT_NE(guide.str().find("```\n" + ServerUsage() + "```\n"), std::string::npos)
        << "paste the output of arena-server --help into the flags block of docs/operations.md";
}

TEST(ServerOptions, ScoreTableOfMostBotsAndSpareRowsFitsOnePacket) {
    // Rows as large as they get: a 5-byte id, a name at the clip, four 5-byte counters.
    NetworkGameScore row{0xFFFFFFFFu, std::string(GameNetworkManager::kMaxPlayerNameBytes, 'x'), -1, -1, -1, -1};
    OpMsgSendScores message;
    // The count grows with kMaxBotCount, so raising that limit, allowing longer names or adding a
    // field to a score row can push this message over the packet size. The test then fails before
    // a full server has to send such a table.
    message.scores.assign(kMaxBotCount + 1650, row);
    NetWriter writer;
    // Written together with its message id, so the bytes around the table count towards the limit
    // as well.
    WriteMessage(writer, OpMsgSendScores::kOpId, message);
    EXPECT_LE(writer.Size(), EnetServerSettings{}.maxPacketSize);
}

TEST(ServerOptions, RuleCycleStatsAndMatchLimitAreReadAndBadValuesRefused) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        std::vector<std::string> rules;
        double matchLimit = 0;
        bool stats = false;
    };
    // The list of rules may not have an empty item in the middle, at the front or at the end. The
    // third row leaves out the last two fields and so expects their defaults, 0 and false. As with
    // --matches, the default limit of 0 is refused when typed.
    const std::vector<Case> cases = {
        {{}, true, {}, 0, false},
        {{"--rules", "Deathmatch,Endless", "--match-limit", "90", "--stats"}, true, {"Deathmatch", "Endless"}, 90, true},
        {{"--rules", "Endless"}, true, {"Endless"}},
        {{"--rules", "Deathmatch,,Endless"}, false},
        {{"--rules", ",Endless"}, false},
        {{"--rules", "Deathmatch,"}, false},
        {{"--rules"}, false},
        {{"--match-limit", "0"}, false},
        {{"--match-limit", "soon"}, false},
        {{"--match-limit", "90000"}, false},
    };
    ParseEachCase(cases, [](const Case& c, const ServerOptions& options, const std::string& label) {
        EXPECT_EQ(options.rules, c.rules) << label;
        EXPECT_DOUBLE_EQ(options.matchLimit, c.matchLimit) << label;
        EXPECT_EQ(options.stats, c.stats) << label;
    });
}

TEST(ServerOptions, ZoneTimeScaleIsReadAndValuesOutsideAHundredthToOneRefused) {
    const std::vector<std::pair<std::string, double>> accepted = {{"0.2", 0.2}, {"1", 1}, {"0.01", 0.01}};
    for (const auto& [value, scale] : accepted) {
        ServerOptions options;
        std::string error;
        ASSERT_TRUE(ParseServerOptions(WithProgram({"--zone-time-scale", value}), options, error)) << error;
        // 0.2 has no exact binary form; passed through a float it is off by about 3e-9, which the
        // tolerance lets through.
        EXPECT_NEAR(options.zoneTimeScale, scale, 1e-6) << value;
    }
    EXPECT_DOUBLE_EQ(ServerOptions{}.zoneTimeScale, 1);
    // "nan" needs its own row: it compares false with both bounds, so a test for "below the least
    // or above the most" alone would accept it.
    for (const std::string bad : {"0", "-0.5", "1.5", "0.001", "fast", "nan"}) {
        ServerOptions options;
        std::string error;
        EXPECT_FALSE(ParseServerOptions(WithProgram({"--zone-time-scale", bad}), options, error)) << bad;
        EXPECT_NE(error.find("--zone-time-scale"), std::string::npos) << error;
    }
}

TEST(ServerOptions, BotSkillIsOneOfTheThreeLevels) {
    for (const std::string skill : {"easy", "normal", "hard"}) {
        ServerOptions options;
        std::string error;
        ASSERT_TRUE(ParseServerOptions(WithProgram({"--bot-skill", skill}), options, error)) << error;
        EXPECT_EQ(options.botSkill, skill);
    }
    // The empty string is what the options hold when no skill is given, but as a typed value it is
    // refused below. The names are matched with their case, so "Hard" is refused too.
    EXPECT_EQ(ServerOptions{}.botSkill, "") << "each preset's own";
    for (const std::string bad : {"Hard", "expert", ""}) {
        ServerOptions options;
        std::string error;
        EXPECT_FALSE(ParseServerOptions(WithProgram({"--bot-skill", bad}), options, error)) << bad;
        EXPECT_NE(error.find("--bot-skill"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace arena::server
