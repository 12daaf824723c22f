/*
 * Writes small configuration files into a temporary directory and follows them to the options the
 * server runs with. ReadConfigFile turns a file into a list of command-line arguments or an error
 * with its line, MergeConfig joins that list with the real command line, and ParseServerOptions
 * reads the result. The tests check the list itself, the refusals, the example in the deploy
 * directory and which side wins when both set the same thing.
 */
#include "apps/arena-server/server_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apps/arena-server/server_options.h"
#include "tests/support/test_support.h"

namespace arena::server {
namespace {

class ConfigFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        const std::string path = (dir.Path() / "server.conf").string();
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the path is handed out. A second call in the same test replaces the
        // first file.
        std::ofstream(path) << text;
        return path;
    }
    testing::TempDir dir;
};

TEST_F(ConfigFile, SettingsReadAsTheirFlagsWithCommentsAndBlankLines) {
    const std::string path = Write(
        "# a room for the evening\n"
        "\n"
        "gameRule = Deathmatch   # the first match\n"
        "gameBotCount=3\n"
        "rotation = Deathmatch:TestArena,BattleRoyale:TestIsland\n"
        "print-scores = true\n"
        "stats = false\n"
        "match-pause = 4\n"
        "rule-config = MatchTime=90\n");
    std::string error;
    const auto args = ReadConfigFile(path, error);
    ASSERT_TRUE(args) << error;
    // Keys that begin with "game" become flags with one dash, the others get two. A switch set to
    // true becomes its bare flag and one set to false leaves no argument, which is why stats is
    // absent here.
    const std::vector<std::string> expected = {"-gameRule",
                                               "Deathmatch",
                                               "-gameBotCount",
                                               "3",
                                               "--rotation",
                                               "Deathmatch:TestArena,BattleRoyale:TestIsland",
                                               "--print-scores",
                                               "--match-pause",
                                               "4",
                                               "--rule-config",
                                               "MatchTime=90"};
    EXPECT_EQ(*args, expected);

    // The command line holds just the program name, so what is set below comes from the file.
    ServerOptions options;
    ASSERT_TRUE(ParseServerOptions(MergeConfig({"arena-server"}, *args), options, error)) << error;
    EXPECT_TRUE(options.printScores);
    EXPECT_FALSE(options.stats);
    EXPECT_EQ(options.matchPause, 4);
    ASSERT_EQ(options.rotation.size(), 2u);
    EXPECT_EQ(options.rotation[1], (RotationEntry{"BattleRoyale", "TestIsland"}));
}

struct BadLine {
    std::string text;
    std::string says;  ///< part of the error after "FILE:2: "
};

TEST_F(ConfigFile, AnUnknownKeyOrBadValueIsRefusedWithItsLine) {
    const std::vector<BadLine> cases = {
        {"frobnicate = 1", "unknown key 'frobnicate'"},
        {"--match-pause = 4", "unknown key '--match-pause'"},
        {"config = other.conf", "unknown key 'config'"},
        {"match-pause = soon", "--match-pause needs"},
        {"gameServerPort = 70000", "-gameServerPort needs a whole number 0-65535"},
        {"gameBotCount = many", "-gameBotCount needs"},
        {"print-scores = yes", "--print-scores is on (true, 1) or off (false, 0)"},
        {"rotation = Deathmatch", "--rotation needs RULE:MAP pairs, got 'Deathmatch'"},
        {"match-pause 4", "needs key = value"},
    };
    for (const BadLine& c : cases) {
        // The bad line sits between two good ones, so the expected ":2:" shows that the reader
        // counts lines and stops at the right one, not merely at the first or last.
        const std::string path = Write("gameRule = Deathmatch\n" + c.text + "\nstats = true\n");
        std::string error;
        EXPECT_FALSE(ReadConfigFile(path, error)) << c.text;
        // rfind with position 0 matches at the start of the string alone, so the error must begin
        // with the path and line number.
        EXPECT_EQ(error.rfind(path + ":2: ", 0), 0u) << c.text << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
    // A file that cannot be opened has no line to blame; the error must still name it.
    std::string error;
    EXPECT_FALSE(ReadConfigFile((dir.Path() / "missing.conf").string(), error));
    EXPECT_NE(error.find("missing.conf"), std::string::npos);
}

TEST_F(ConfigFile, TheShippedExampleReads) {
    std::string error;
    const auto args = ReadConfigFile((testing::SourceDir() / "deploy" / "arena-server.conf").string(), error);
    ASSERT_TRUE(args) << error;
    ServerOptions options;
    ASSERT_TRUE(ParseServerOptions(MergeConfig({"arena-server"}, *args), options, error)) << error;
    // These values are those of the example file itself, so a change to its rotation or admin
    // socket has to be made here as well.
    EXPECT_EQ(options.rotation.size(), 3u);
    EXPECT_EQ(options.adminSocket, "/run/arena/admin.sock");
    EXPECT_TRUE(options.unknownArgs.empty());
}

TEST_F(ConfigFile, TheCommandLineOverridesTheFile) {
    const std::string path = Write(
        "gameRule = Endless\n"
        "match-pause = 4\n"
        "print-scores = true\n"
        "rule-config = MatchTime=90\n"
        "rule-config = MatchKill=5\n");
    std::string error;
    const auto settings = ReadConfigFile(path, error);
    ASSERT_TRUE(settings) << error;
    const std::vector<std::string> merged =
        MergeConfig({"arena-server", "--config", path, "-gameRule", "Deathmatch", "--match-pause", "9",
                     "--rule-config", "MatchKill=7"},
                    *settings);
    ServerOptions options;
    ASSERT_TRUE(ParseServerOptions(merged, options, error)) << error;
    EXPECT_EQ(options.matchPause, 9);
    EXPECT_TRUE(options.printScores) << "what the command line does not say, the file does";
    // Rule settings merge by their own key, not by flag: MatchTime=90 survives from the file
    // although the command line has a --rule-config too, while MatchKill goes from 5 to 7.
    EXPECT_EQ(options.ruleConfigs.at("MatchTime"), "90");
    EXPECT_EQ(options.ruleConfigs.at("MatchKill"), "7");
    EXPECT_TRUE(options.unknownArgs.empty());
    // The game reads its flags' first value: the command line's is the only one left.
    int rules = 0;
    for (size_t i = 0; i < merged.size(); ++i)
        if (merged[i] == "-gameRule") {
            ++rules;
            // The file's "Endless" must be gone from the list, not just placed after the command
            // line's value.
            EXPECT_EQ(merged[i + 1], "Deathmatch");
        }
    EXPECT_EQ(rules, 1);
}

}  // namespace
}  // namespace arena::server
