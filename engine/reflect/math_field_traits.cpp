/*
 * Converts JSON arrays and colour strings to the engine's math types and float arrays back to
 * JSON. The quaternion and colour readers share one array reader, which checks the length and
 * reports errors through the ReadContext. Each reader fills local values first and assigns `out`
 * only at the end, so a failed read leaves the target as it was.
 */
#include "engine/reflect/math_field_traits.h"

#include <cmath>
#include <string>

namespace arena {
namespace detail {

namespace {
std::string CountText(size_t minCount, size_t maxCount) {
    return minCount == maxCount ? std::to_string(minCount)
                                : std::to_string(minCount) + " or " + std::to_string(maxCount);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// `out` needs room for maxCount floats. On failure some elements may already be written, so
// callers must drop the buffer when 0 comes back.
size_t ReadFloatArray(const Json& j, float* out, size_t minCount, size_t maxCount, ReadContext& ctx) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        std::string got = j.is_array() ? "an array of " + std::to_string(j.size()) : JsonTypeName(j);
        ctx.Error("expected an array of " + CountText(minCount, maxCount) + " numbers, got " + got);
        return 0;
    }
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
        // The read stands left of && so it runs even after a failure; one pass then visits every
        // element instead of stopping at the first bad one.
        ok = FieldTraits<float>::Read(out[i], j[i], ctx) && ok;
    }
    return ok ? j.size() : 0;
}

void WriteFloatArray(const float* values, size_t count, Json& j) {
    j = Json::array();
    for (size_t i = 0; i < count; ++i) {
        Json item;
        FieldTraits<float>::Write(values[i], item);
        j.push_back(std::move(item));
    }
}

}  // namespace detail

bool FieldTraits<Quaternion>::Read(Quaternion& out, const Json& j, ReadContext& ctx) {
    float v[4];
    size_t n = detail::ReadFloatArray(j, v, 3, 4, ctx);
    if (n == 0) return false;
    if (n == 3) {
        out = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    Quaternion q{v[0], v[1], v[2], v[3]};
    // Dot(q, q) is the squared length; near zero there is no direction to normalise.
    if (Quaternion::Dot(q, q) < 1e-12f) {
        ctx.Error("a rotation [x, y, z, w] must not be all zeros");
        return false;
    }
    // Already unit quaternions are kept as written, so written rotations read back exactly.
    const float sqr = Quaternion::Dot(q, q);
    // For example [0, 0, 0, 2] has squared length 4 and becomes [0, 0, 0, 1].
    out = std::fabs(sqr - 1) > 1e-6f ? q.Normalized() : q;
    return true;
}

bool FieldTraits<Color>::Read(Color& out, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        bool ok = s.size() == 7 || s.size() == 9;
        ok = ok && s[0] == '#';
        int bytes[4] = {0, 0, 0, 255};
        // The length test above keeps s[i + 1] in range. "#FF8000" gives i = 1, 3, 5 and so bytes
        // 255, 128, 0, while alpha keeps its preset 255.
        for (size_t i = 1; ok && i < s.size(); i += 2) {
            int hi = detail::HexDigit(s[i]), lo = detail::HexDigit(s[i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[(i - 1) / 2] = hi * 16 + lo;
        }
        if (!ok) {
            ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got '" + s + "'");
            return false;
        }
        out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    // The preset 1 stays as alpha when only three numbers are given.
    float v[4] = {0, 0, 0, 1};
    if (!detail::ReadFloatArray(j, v, 3, 4, ctx)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace arena
