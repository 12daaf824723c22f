#pragma once
// Helpers shared by the test programs.

#include <filesystem>
#include <string>

namespace arena::testing {

/// A fresh empty folder under the build tree, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

/// Folder of the repository's sources (for fixture assets).
inline std::filesystem::path SourceDir() { return ARENA_SOURCE_DIR; }
/// Folder of the build tree (for built programs).
inline std::filesystem::path BinaryDir() { return ARENA_BINARY_DIR; }

/// The value of the sample `name` (with its labels) in a metrics page; -1 when absent.
double MetricSample(const std::string& page, const std::string& name);

}  // namespace arena::testing
