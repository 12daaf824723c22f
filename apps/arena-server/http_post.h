#pragma once
// HttpPost: one HTTP/1.1 POST to a port on 127.0.0.1, blocking, with a deadline for the whole
// exchange. The fleet's SDK endpoint is a plain-HTTP sidecar on the same machine; a general client
// (and the TLS and compression libraries it maps into the process at start) is not needed for it.

#include <chrono>
#include <string>
#include <string_view>

namespace arena::server {

struct HttpPostResult {
    int status = 0;     ///< the answer's status code; 0 when there was no answer
    std::string error;  ///< why there was none ("connection refused", "no answer in time", ...)
};

/// Sends `body` to `path` at 127.0.0.1:`port` with `Connection: close` and reads the answer's
/// status line, header and body (by its Content-Length, else to the close).
HttpPostResult HttpPost(int port, std::string_view path, std::string_view body, std::string_view contentType,
                        std::chrono::milliseconds timeout);

}  // namespace arena::server
