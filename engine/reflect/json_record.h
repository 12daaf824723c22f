#pragma once
// The JSON serialiser for plain records: compact text, keys in declaration order.

#include <string>
#include <string_view>

#include "engine/reflect/field_traits.h"

namespace arena {

/// Compact JSON text of a described record (no white space).
template <Described T>
std::string ToJson(const T& record) {
    Json j = Json::object();
    WriteFields(T::StaticType(), &record, j);
    // Text that is not UTF-8 is written with U+FFFD instead of throwing: records carry player input.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// Parses JSON text into the record's described fields. Missing fields keep their values, unknown
/// keys are ignored, trailing NUL characters (left by zero-padded decryption) and surrounding
/// white space are ignored. Returns false, leaving `out` untouched, when the text is not a JSON
/// object or a field has the wrong type.
bool ParseJsonObject(std::string_view text, Json& out);

template <Described T>
bool FromJson(std::string_view text, T& out) {
    Json j;
    if (!ParseJsonObject(text, j)) return false;
    T parsed = out;
    ReadContext ctx;
    ctx.reportUnknownFields = false;
    if (!ReadFields(T::StaticType(), &parsed, j, ctx)) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace arena
