#pragma once
// Text that came from outside (the network, a client) made safe to put into a log line.

#include <cstddef>
#include <string>
#include <string_view>

namespace arena::text {

/// Bytes of untrusted text kept in a log line; the rest is counted, not written.
inline constexpr size_t kLogTextLimit = 48;

/// `untrusted` in double quotes with every byte outside printable ASCII, the quote and the
/// backslash escaped (\n, \r, \t, \0, \", \\, \xHH), so a client cannot end a log line, forge
/// another one or hide text; cut after `limit` bytes with the count of the rest
/// ("abc"...+4000 bytes). Use it for every piece of network text that is logged.
std::string ForLog(std::string_view untrusted, size_t limit = kLogTextLimit);

}  // namespace arena::text
