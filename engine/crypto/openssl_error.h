#pragma once
// Internal to engine/crypto: turning OpenSSL's error queue into text.

#include <string>

namespace arena::crypto_detail {

/// Drains OpenSSL's error queue of this thread into one line ("" when empty).
std::string TakeOpenSslErrors();

/// For OpenSSL calls that only fail when the library itself is unusable (no digest provider,
/// no entropy source): there is no sensible result to hand back, so stop loudly.
[[noreturn]] void FailOpenSsl(const char* what);

}  // namespace arena::crypto_detail
