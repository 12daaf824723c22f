#pragma once
// Secrets the game hands out or checks: random tokens from OpenSSL's secure generator, and a
// comparison whose time does not depend on where two texts differ.

#include <cstddef>
#include <string>
#include <string_view>

namespace arena {

struct Secret {
    /// `bytes` random bytes (RAND_bytes) as lowercase hex, 2 × bytes characters.
    static std::string NewToken(size_t bytes = 16);
    /// Equal texts. The time depends only on the lengths, never on the bytes.
    static bool Equal(std::string_view a, std::string_view b);
    /// A secret kept in a file: its first line, without the line end. False with `error` set
    /// (never holding the secret) when the file cannot be read or the line is empty.
    [[nodiscard]] static bool ReadFile(const std::string& path, std::string& secret, std::string& error);
    /// The file's secret when `path` is given, else the environment variable's (unset or empty:
    /// none, which is no error). False with `error` set as ReadFile.
    [[nodiscard]] static bool FromFileOrEnvironment(const std::string& path, const char* variable,
                                                    std::string& secret, std::string& error);
};

}  // namespace arena
