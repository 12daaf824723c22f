/*
 * Creates and removes the temporary folders tests keep their files in.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <atomic>
#include <random>

namespace arena::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path() / "arena-tests";
    std::filesystem::create_directories(base);
    // The process id separates programs running in parallel, the counter objects within one.
    path = base / (std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    // With an error code, failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace arena::testing
