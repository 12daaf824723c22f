#pragma once
// The client programs' stdout: one `event=...` line per notable change, for the scripts and tests
// that start them.

#include <string>

namespace arena::client {

/// One event line, flushed at once.
void Emit(const std::string& line);
/// A value without white space, control bytes or separators, for event fields ("-" for an empty
/// one); ill-formed UTF-8 becomes U+FFFD.
std::string Token(const std::string& text);

}  // namespace arena::client
