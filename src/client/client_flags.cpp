/*
 * Parses a flag's text as seconds and writes `out` only once the value is accepted, so a default
 * set beforehand survives a refusal.
 */
#include "src/client/client_flags.h"

#include <cmath>

#include "engine/base/parse.h"

namespace arena::client {

bool ReadSeconds(const std::string& flag, const std::string& text, double& out, std::string& error) {
    float seconds = 0;
    // NaN would slip through both range comparisons; isfinite rejects it.
    if (!text::TryParseFloat(text, seconds) || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
        error = flag + " needs 0-86400 seconds, got '" + text + "'";
        return false;
    }
    out = seconds;
    return true;
}

}  // namespace arena::client
