/*
 * Checks how the headless program reads its command line and how it cleans names for its event
 * lines. Argument lists go through WithProgram into ParseHeadlessOptions, which either fills a
 * HeadlessOptions or returns false with a message. Accepted lists are compared field by field,
 * while refused ones are matched on a telling part of the message. Token is tested on its own with
 * plain strings.
 */
#include "apps/arena-headless/headless_options.h"
#include "apps/arena-headless/headless_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arena::headless {
namespace {

// Puts the program's name in front, since the parser is given the list in the form of argv, where
// the first item is not an option.
std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "arena-headless");
    return args;
}

TEST(HeadlessOptions, ReadsWhereToJoinTheProfileAndTheBehaviour) {
    HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions(
        WithProgram({"--connect", "127.0.0.2:47101", "--name", "alice", "--body", "BodyScout", "--weapons",
                     "Rifle|Pistol|Knife", "--behaviour", "wander", "--duration", "12.5"}),
        o, error))
        << error;
    EXPECT_EQ(o.host, "127.0.0.2");
    EXPECT_EQ(o.port, 47101);
    EXPECT_EQ(o.name, "alice");
    EXPECT_EQ(o.body, "BodyScout");
    // No --head was given, so the option stays unset and does not turn into an empty name.
    EXPECT_FALSE(o.head);
    EXPECT_EQ(o.weapons, (std::vector<std::string>{"Rifle", "Pistol", "Knife"}));
    EXPECT_EQ(o.behaviour, Behaviour::Wander);
    EXPECT_DOUBLE_EQ(o.duration, 12.5);

    HeadlessOptions d;
    ASSERT_TRUE(ParseHeadlessOptions(WithProgram({"--discover", "--profile", "/tmp/p"}), d, error)) << error;
    EXPECT_TRUE(d.discover);
    EXPECT_EQ(d.behaviour, Behaviour::Fight) << "fight by default";
}

struct BadCase {
    std::vector<std::string> args;
    std::string errorHas;
};

TEST(HeadlessOptions, RefusesWhatCannotRunWithAMessageNamingTheFault) {
    // The number cases sit on the limits: ports 0 and 65536 lie just outside 1-65535, and a name
    // of 65 bytes is one too long. 77x shows that digits followed by other text are no port.
    const std::vector<BadCase> cases = {
        {{}, "--connect HOST:PORT or --discover"},
        {{"--connect", "127.0.0.1:1", "--discover"}, "cannot go together"},
        {{"--replay", "match.arenarec", "--discover"}, "cannot go together"},
        {{"--replay", "match.arenarec", "--replay-speed", "20"}, "--replay-speed needs"},
        {{"--connect", "127.0.0.1"}, "needs HOST:PORT"},
        {{"--connect", ":7770"}, "needs HOST:PORT"},
        {{"--connect", "127.0.0.1:0"}, "port 1-65535"},
        {{"--connect", "127.0.0.1:65536"}, "port 1-65535"},
        {{"--connect", "127.0.0.1:77x"}, "port 1-65535"},
        {{"--connect", "192.168.1.5:7770"}, "not a loopback address"},
        {{"--connect", "example.com:7770"}, "not a loopback address"},
        {{"--connect", "127.0.0.1:1", "--behaviour", "berserk"}, "idle, wander or fight"},
        {{"--connect", "127.0.0.1:1", "--duration", "-1"}, "--duration needs"},
        {{"--connect", "127.0.0.1:1", "--duration", "soon"}, "--duration needs"},
        {{"--connect", "127.0.0.1:1", "--weapons", "Rifle||Knife"}, "without empty items"},
        {{"--connect", "127.0.0.1:1", "--weapons", "Rifle|"}, "without empty items"},
        {{"--connect", "127.0.0.1:1", "--name", ""}, "--name needs 1-64 bytes"},
        {{"--connect", "127.0.0.1:1", "--name", std::string(65, 'n')}, "--name needs 1-64 bytes"},
        {{"--discover", "--profile", "/tmp/p", "--name", "alice"}, "leave out --name"},
        {{"--discover", "--discovery-port", "0"}, "port 1-65535"},
        {{"--connect", "127.0.0.1:1", "--name"}, "--name needs a value"},
        {{"--connect", "127.0.0.1:1", "--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--connect", "127.0.0.1:1", "alice"}, "unknown argument 'alice'"},
    };
    for (const BadCase& c : cases) {
        HeadlessOptions o;
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(WithProgram(c.args), o, error)) << c.errorHas;
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << "got: " << error;
    }
}

TEST(HeadlessOptions, HelpNeedsNoPlaceToJoin) {
    // Help is accepted although neither --connect nor --discover is given, which is refused
    // otherwise.
    HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions(WithProgram({"-h"}), o, error)) << error;
    EXPECT_TRUE(o.help);
}

TEST(HeadlessEvents, NamesFromTheNetworkBecomeOneFieldWithoutControlBytes) {
    EXPECT_EQ(Token("Bot 3"), "Bot_3");
    EXPECT_EQ(Token("a=b,c:d"), "a_b_c_d");
    // Escape, tab and delete each become an underscore, while the printable [2J after the escape
    // stays.
    EXPECT_EQ(Token("x\x1b[2J\ty\x7f"), "x_[2J_y_");
    EXPECT_EQ(Token("h\xC3\xA9l\xC3\xA8ne"), "h\xC3\xA9l\xC3\xA8ne") << "UTF-8 letters stay";
    // FF can never occur in UTF-8, and C3 needs a continuation byte that '!' is not. Each bad byte
    // is replaced by itself, and the '!' survives.
    EXPECT_EQ(Token("a\xFF\xC3!"), "a\xEF\xBF\xBD\xEF\xBF\xBD!") << "ill-formed UTF-8 becomes U+FFFD";
    // A dash keeps the field from being empty.
    EXPECT_EQ(Token(""), "-");
}

}  // namespace
}  // namespace arena::headless
