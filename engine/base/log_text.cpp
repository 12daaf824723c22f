/*
 * Builds the quoted copy byte by byte; the limit counts input bytes, so escapes can make the
 * result up to four times longer than what was kept.
 */
#include "engine/base/log_text.h"

#include <fmt/format.h>

namespace arena::text {

std::string ForLog(std::string_view untrusted, size_t limit) {
    const std::string_view kept = untrusted.substr(0, limit);
    std::string out;
    out.reserve(kept.size() + 2);
    out += '"';
    for (const char ch : kept) {
        // Where char is signed, a byte such as 0xE9 would be negative; as unsigned it prints as
        // \xE9.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c >= 0x20 && c < 0x7F)
                    out += ch;
                else
                    out += fmt::format("\\x{:02X}", c);
        }
    }
    out += '"';
    if (untrusted.size() > kept.size()) out += fmt::format("...+{} bytes", untrusted.size() - kept.size());
    return out;
}

}  // namespace arena::text
