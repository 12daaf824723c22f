/*
 * Checks how a flag and its value are read from an argument list: the flag must equal one whole
 * argument, case included, the next argument is its value, and the caller's default stands in when
 * the value is absent or no number.
 */
#include <gtest/gtest.h>

#include "src/match/game_args.h"

namespace arena {
namespace {

using namespace GameArgs;
using Args = std::vector<std::string>;

TEST(GameArgsTest, ReadArgsFamily) {
    Args args{"arena-server", "-gameServerStart", "-gameServerPort", " 7000 ", "-gameRule", "Deathmatch",
              "-gameBotCount=4", "-gameMaxConnections", "many", "-gameOnlineScene"};
    EXPECT_TRUE(IsArgsProvided(&args, ARG_SERVER_START));
    EXPECT_FALSE(IsArgsProvided(&args, "-gameserverstart"));
    EXPECT_FALSE(IsArgsProvided(nullptr, ARG_SERVER_START));
    EXPECT_EQ(ReadArgsInt(&args, ARG_SERVER_PORT, 7770), 7000);
    EXPECT_EQ(ReadArgs(&args, ARG_SERVER_GAME_RULE), "Deathmatch");
    // Name and value joined by '=' are one argument, not a match.
    EXPECT_EQ(ReadArgsInt(&args, ARG_SERVER_BOT_COUNT, 0), 0);
    EXPECT_EQ(ReadArgsInt(&args, ARG_SERVER_MAX_CONNECTIONS, 32), 32);
    // A flag as the last argument has no value.
    EXPECT_EQ(ReadArgs(&args, ARG_SERVER_GAME_ONLINE_SCENE, "Arena"), "Arena");
    EXPECT_EQ(ReadArgs(&args, "-missing"), std::nullopt);
    EXPECT_EQ(ReadArgs(nullptr, ARG_SERVER_GAME_RULE, "x"), "x");
    // A leading plus is accepted, while 99999999999 does not fit a 32-bit integer and gives the
    // default instead of a wrapped number.
    Args signs{"-gameBotCount", "+4", "-gameServerPort", "99999999999"};
    EXPECT_EQ(ReadArgsInt(&signs, ARG_SERVER_BOT_COUNT, 0), 4);
    EXPECT_EQ(ReadArgsInt(&signs, ARG_SERVER_PORT, 7770), 7770);
}

}  // namespace
}  // namespace arena
