// Compiled into every test program: tests talk only on this machine's loopback, also when a
// test program is started by hand without the environment the scripts set. Settings already
// in the environment are kept.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool loopbackOnly = [] {
    setenv("ARENA_BIND_ADDRESS", "127.0.0.1", 0);
    setenv("ARENA_LAN_BROADCAST_ADDRESS", "127.255.255.255", 0);
    return true;
}();
}  // namespace
