#pragma once
// The one clean start for tests, benchmarks and fuzz targets: every registered static reset
// (the world first, see StaticResets), time on the manual clock, networking on loopback.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace arena::testing {

/// Resets every static the linked engine and game parts registered, puts time on a fresh
/// manual clock and points servers and LAN broadcasts at loopback. Safe to call between cases.
void ResetEngine();

/// A clean process for every test, with the key-value store in a fresh folder of its own.
/// Fixtures derive from it and add only what their tests need.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dataDir;  ///< ARENA_DATA_DIR during the test

private:
    std::optional<std::string> previousDataDir;
};

}  // namespace arena::testing
