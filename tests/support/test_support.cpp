#include "tests/support/test_support.h"

#include <unistd.h>

#include <atomic>
#include <random>
#include <sstream>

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

double MetricSample(const std::string& page, const std::string& name) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return std::stod(line.substr(name.size() + 1));
    return -1;
}

}  // namespace arena::testing
