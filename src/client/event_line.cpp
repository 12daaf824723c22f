#include "src/client/event_line.h"

#include <cstdio>

namespace arena::client {

void Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Token(const std::string& text) {
    std::string out = text;
    // Names come from the network: control bytes (a terminal escape) must not reach the output.
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '=' || c == ',' || c == ':') c = '_';
    }
    return out.empty() ? "-" : out;
}

}  // namespace arena::client
