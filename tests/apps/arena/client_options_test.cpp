/*
 * Runs argument lists through ParseClientOptions and checks the filled options, the error text or
 * the usage text. WithProgram puts a program name before the flags, as a real command line has.
 * Each parse fills a fresh ClientOptions, so a value left by one command line cannot satisfy a
 * check on the next. Accepted lines are checked field by field, while refused ones sit in a table
 * that pairs the arguments with a fragment of the expected message.
 */
#include "apps/arena/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arena::client {
namespace {

// Takes the list by value, so the insertion changes only its own copy. An empty list becomes just
// "arena", which is how a start without flags looks to the parser.
std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "arena");
    return args;
}

TEST(ClientOptions, ReadsWhereToPlayTheHostsMatchAndTheOneShotRuns) {
    ClientOptions c;
    std::string error;
    ASSERT_TRUE(ParseClientOptions(WithProgram({"--connect", "localhost:7771", "--name", "alice", "--gles",
                                                "--mobile", "--screenshot", "out.png", "--frames", "30"}),
                                   c, error))
        << error;
    // The name localhost comes out as a numeric address, and the port is split off at the colon.
    EXPECT_EQ(c.host, "127.0.0.1");
    EXPECT_EQ(c.port, 7771);
    EXPECT_EQ(c.name, "alice");
    EXPECT_TRUE(c.gles);
    EXPECT_TRUE(c.mobile);
    EXPECT_EQ(c.screenshot, "out.png");
    EXPECT_EQ(c.frames, 30);

    ClientOptions noPort;
    ASSERT_TRUE(ParseClientOptions(WithProgram({"--connect", "127.0.0.9"}), noPort, error)) << error;
    EXPECT_EQ(noPort.port, 0) << "the boot scene's port";

    ClientOptions h;
    ASSERT_TRUE(
        ParseClientOptions(WithProgram({"--host", "--rule", "BattleRoyale", "--bots", "0", "--match-time",
                                        "90", "--benchmark", "--frames", "900", "--size", "640x360"}),
                           h, error))
        << error;
    EXPECT_TRUE(h.hostGame);
    EXPECT_EQ(h.rule, "BattleRoyale");
    // Zero is the lowest accepted count, so it has to parse as a value and not as a missing one.
    EXPECT_EQ(h.bots, 0);
    EXPECT_DOUBLE_EQ(h.matchTime, 90);
    EXPECT_TRUE(h.benchmark);
    // A frame count is accepted here without --screenshot because --benchmark is present; with
    // --host alone it is refused.
    EXPECT_EQ(h.frames, 900) << "the frames before the measured ones";
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 360);
}

TEST(ClientOptions, NoPlaceToPlayOpensTheMenuWithItsScreenAndTheHostFlagsForPlay) {
    ClientOptions menu;
    std::string error;
    ASSERT_TRUE(ParseClientOptions(WithProgram({}), menu, error)) << error;
    // With neither --host nor --connect given, the client starts in the menu.
    EXPECT_TRUE(menu.MenuMode());

    ClientOptions screen;
    ASSERT_TRUE(ParseClientOptions(WithProgram({"--screen", "loadout", "--developer", "--bots", "2",
                                                "--match-time", "20", "--script", "steps.txt"}),
                                   screen, error))
        << error;
    EXPECT_TRUE(screen.MenuMode());
    EXPECT_EQ(screen.screen, "loadout");
    EXPECT_TRUE(screen.developer);
    // The bot count and match time are accepted without --host, since a match may still be started
    // from the menu. Together with --connect, --bots is an error.
    EXPECT_EQ(screen.bots, 2);
    EXPECT_DOUBLE_EQ(screen.matchTime, 20);
    EXPECT_EQ(screen.script, "steps.txt");

    ClientOptions host;
    ASSERT_TRUE(ParseClientOptions(WithProgram({"--host"}), host, error)) << error;
    EXPECT_FALSE(host.MenuMode());
}

TEST(ClientOptions, RefusesUnknownMalformedOutOfRangeAndClashingFlags) {
    // The numeric rows sit at or beyond the limits: 100 is one above the highest bot count, -1 one
    // below the lowest, and "many" is no number at all. The port ranges differ: --port allows 0,
    // while a port written in --connect starts at 1.
    const struct {
        std::vector<std::string> args;
        const char* message;  ///< a part of the error
    } cases[] = {
        {{"--host", "--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--host", "--bots"}, "--bots needs a value"},
        {{"--host", "--bots", "100"}, "--bots needs a whole number 0-99, got '100'"},
        {{"--host", "--bots", "-1"}, "0-99"},
        {{"--host", "--bots", "many"}, "0-99"},
        {{"--host", "--port", "70000"}, "--port needs a whole number 0-65535"},
        {{"--connect", "10.0.0.5:7770"}, "not a loopback address"},
        {{"--connect", ":7770"}, "--connect needs HOST[:PORT]"},
        {{"--connect", "127.0.0.1:0"}, "1-65535"},
        {{"--connect", "127.0.0.1", "--host"}, "cannot go together"},
        {{"--connect", "127.0.0.1", "--bots", "3"}, "do not go with --connect"},
        {{"--host", "--screen", "loadout"}, "do not go with --connect, --host or --replay"},
        {{"--replay", "a.arenarec", "--screen", "shop"}, "do not go with --connect, --host or --replay"},
        {{"--replay", "a.arenarec", "--host"}, "cannot go together"},
        {{"--connect", "127.0.0.1", "--developer"}, "do not go with --connect, --host or --replay"},
        {{"--screen", "cellar"}, "--screen needs"},
        {{"--host", "--frames", "10"}, "--frames counts the frames before --screenshot"},
        {{"--host", "--screenshot", "a.png", "--benchmark"}, "cannot go together"},
        {{"--host", "--size", "big"}, "--size needs WxH"},
        {{"--host", "--duration", "-3"}, "0-86400 seconds"},
    };
    for (const auto& c : cases) {
        ClientOptions o;
        // Declared inside the loop so that a message from an earlier row cannot match this one.
        std::string error;
        EXPECT_FALSE(ParseClientOptions(WithProgram(c.args), o, error)) << c.message;
        // Only a fragment has to appear, so the wording around it may change without touching the
        // table.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

TEST(ClientOptions, HelpNeedsNothingElseAndListsEveryFlagAndTheKeys) {
    ClientOptions o;
    std::string error;
    // Asking for help counts as a successful parse, so a caller has to look at the help flag
    // before acting on the other options.
    ASSERT_TRUE(ParseClientOptions(WithProgram({"-h"}), o, error)) << error;
    EXPECT_TRUE(o.help);
    // The usage text comes from its own function and does not depend on the parsed options.
    const std::string usage = ClientUsage();
    for (const char* flag :
         {"--connect", "--host", "--rule", "--bots", "--gles", "--mobile", "--fullscreen", "--screenshot",
          "--frames", "--benchmark", "--autoplay", "--screen", "--developer"})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    EXPECT_NE(usage.find("WASD"), std::string::npos);
}

}  // namespace
}  // namespace arena::client
