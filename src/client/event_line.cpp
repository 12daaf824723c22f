#include "src/client/event_line.h"

#include <cstdio>

#include "engine/ui/utf8.h"

namespace arena::client {

void Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Token(const std::string& text) {
    // Names come from the network: control bytes (a terminal escape) and ill-formed UTF-8 must
    // not reach the output.
    std::string out = utf8::Repaired(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '=' || c == ',' || c == ':') c = '_';
    }
    return out.empty() ? "-" : out;
}

}  // namespace arena::client
