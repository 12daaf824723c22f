#include "tests/support/engine_test.h"

#include <cstdlib>
#include <memory>

#include "engine/base/static_reset.h"
#include "engine/base/time.h"

namespace arena::testing {

void ResetEngine() {
    setenv("ARENA_BIND_ADDRESS", "127.0.0.1", 1);
    setenv("ARENA_LAN_BROADCAST_ADDRESS", "127.255.255.255", 1);
    StaticResets::RunAll();
    Time::Reset(std::make_shared<ManualClock>());
}

void EngineTest::SetUp() {
    ResetEngine();
    // After the reset: a store still open from before was closed in the old folder.
    if (const char* old = std::getenv("ARENA_DATA_DIR")) previousDataDir = old;
    setenv("ARENA_DATA_DIR", dataDir.Path().c_str(), 1);
}

void EngineTest::TearDown() {
    // Objects go (and may write the store) while the test's folder is still the data folder.
    ResetEngine();
    if (previousDataDir)
        setenv("ARENA_DATA_DIR", previousDataDir->c_str(), 1);
    else
        unsetenv("ARENA_DATA_DIR");
}

}  // namespace arena::testing
