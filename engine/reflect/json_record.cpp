/*
 * Parses text into a JSON value without exceptions and hands it over by move only once it is known
 * to be an object.
 */
#include "engine/reflect/json_record.h"

namespace arena {

bool ParseJsonObject(std::string_view text, Json& out) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return false;
    out = std::move(j);
    return true;
}

}  // namespace arena
