/*
 * Turns OpenSSL's queued errors into one line of text, and aborts on failures the program can't
 * survive.
 */
#include "engine/crypto/openssl_error.h"

#include <openssl/err.h>

#include <cstdio>
#include <cstdlib>

namespace arena::crypto_detail {

std::string TakeOpenSslErrors() {
    std::string text;
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty.
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

void FailOpenSsl(const char* what) {
    std::fprintf(stderr, "OpenSSL %s failed: %s\n", what, TakeOpenSslErrors().c_str());
    std::abort();
}

}  // namespace arena::crypto_detail
