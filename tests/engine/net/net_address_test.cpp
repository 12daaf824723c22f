/*
 * Runs the loopback check over a table of host strings: the exact lowercase name and complete
 * dotted addresses starting with 127 pass, while a trailing space, a missing part or the IPv6 form
 * does not.
 */
#include "engine/net/net_address.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

TEST(NetAddress, LoopbackHostIsLocalhostOrANumeric127Address) {
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},          {"127.0.0.1", true}, {"127.255.3.4", true}, {"128.0.0.1", false},
        {"10.0.0.1", false},          {"0.0.0.0", false},  {"127.0.0", false},    {"127.0.0.1 ", false},
        {"127.0.0.1.example", false}, {"::1", false},      {"", false},           {"LOCALHOST", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << "'" << c.host << "'";
}

}  // namespace
}  // namespace arena
