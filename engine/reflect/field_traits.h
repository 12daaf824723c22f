/*
 * MemberField picks one of these specialisations at compile time from the member's type and calls
 * its Read, Write or Copy. A failed Read reports through the context and returns false; the scalar
 * readers then leave the target untouched. Lists and records hand their parts to the traits of
 * those types, so they nest freely. The includes at the end bring in further specialisations,
 * which makes this one header enough for a Describe body.
 */
#pragma once
// FieldTraits for the plain member types: numbers, bools, enums, strings, lists and nested
// described records. Scene references, templates and data assets add theirs next to their types.

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/reflect/fields.h"

namespace arena {

namespace detail {
std::string JsonTypeName(const Json& j);
}

template <>
struct FieldTraits<bool> {
    static bool Read(bool& out, const Json& j, ReadContext& ctx) {
        // No conversion from numbers: 0 and 1 are errors.
        if (!j.is_boolean()) {
            ctx.Error("expected a bool, got " + detail::JsonTypeName(j));
            return false;
        }
        out = j.get<bool>();
        return true;
    }
    static void Write(const bool& v, Json& j) { j = v; }
    static void Copy(bool& d, const bool& s, CloneContext&) { d = s; }
};

template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static bool Read(M& out, const Json& j, ReadContext& ctx) {
        // A number with a fraction part, even 2.0, is not an integer to the JSON library and is
        // refused. Range checks run in 64 bits before the cast, so nothing wraps: for uint8_t, 300
        // is above 255 and fails.
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                auto v = j.get<unsigned long long>();
                if (v <= static_cast<unsigned long long>(std::numeric_limits<M>::max())) {
                    out = static_cast<M>(v);
                    return true;
                }
            } else {
                // Negative numbers come here, as do values stored from signed C++ integers.
                // Testing v < 0 first keeps a negative from being cast to a huge unsigned value.
                // For int8_t, -128 passes and -129 fails; for unsigned types any negative fails
                // the minimum.
                auto v = j.get<long long>();
                if (v >= static_cast<long long>(std::numeric_limits<M>::min()) &&
                    (v < 0 || static_cast<unsigned long long>(v) <=
                                  static_cast<unsigned long long>(std::numeric_limits<M>::max()))) {
                    out = static_cast<M>(v);
                    return true;
                }
            }
            ctx.Error("integer out of range");
            return false;
        }
        ctx.Error("expected an integer, got " + detail::JsonTypeName(j));
        return false;
    }
    static void Write(const M& v, Json& j) { j = v; }
    static void Copy(M& d, const M& s, CloneContext&) { d = s; }
};

template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static bool Read(M& out, const Json& j, ReadContext& ctx) {
        // Integers are accepted too, so 3 and 3.0 read alike.
        if (!j.is_number()) {
            ctx.Error("expected a number, got " + detail::JsonTypeName(j));
            return false;
        }
        out = j.get<M>();
        return true;
    }
    static void Write(const M& v, Json& j) {
        // Whole numbers are written without a fraction, as people author them.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
            j = static_cast<long long>(v);
        else
            j = v;
    }
    static void Copy(M& d, const M& s, CloneContext&) { d = s; }
};

/// Enums are authored as their underlying integer.
template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    using U = std::underlying_type_t<M>;
    static bool Read(M& out, const Json& j, ReadContext& ctx) {
        U v{};
        // The underlying type's reader does the range check. Whether an enumerator has that value
        // is not checked.
        if (!FieldTraits<U>::Read(v, j, ctx)) return false;
        out = static_cast<M>(v);
        return true;
    }
    static void Write(const M& v, Json& j) { j = static_cast<U>(v); }
    static void Copy(M& d, const M& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static bool Read(std::string& out, const Json& j, ReadContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a string, got " + detail::JsonTypeName(j));
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static void Write(const std::string& v, Json& j) { j = v; }
    static void Copy(std::string& d, const std::string& s, CloneContext&) { d = s; }
};

template <typename E>
struct FieldTraits<std::vector<E>> {
    static bool Read(std::vector<E>& out, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array, got " + detail::JsonTypeName(j));
            return false;
        }
        // Sized once up front, so elements never move while they are being read and their
        // addresses stay valid for deferred fix-ups.
        std::vector<E> items(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
            // Read stands left of && so that it runs even after an earlier element failed; one
            // pass then reports every bad element, each under its own index.
            ok = FieldTraits<E>::Read(items[i], j[i], ctx) && ok;
        }
        // Deferred fix-ups of elements point into `items`; move keeps the heap buffer.
        out = std::move(items);
        // By now the old list is replaced even if some elements failed; only a value that is not
        // an array leaves it alone.
        return ok;
    }
    static void Write(const std::vector<E>& v, Json& j) {
        // Set first, so an empty list is written as [] and not null.
        j = Json::array();
        for (const auto& e : v) {
            Json item;
            FieldTraits<E>::Write(e, item);
            j.push_back(std::move(item));
        }
    }
    static void Copy(std::vector<E>& d, const std::vector<E>& s, CloneContext& ctx) {
        d.resize(s.size());
        // Goes element by element instead of assigning the vector, so that element types holding
        // references can re-point them through the context.
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<E>::Copy(d[i], s[i], ctx);
    }
};

/// Nested plain records (declared with ARENA_RECORD) are JSON objects.
template <typename M>
struct FieldTraits<M, std::enable_if_t<Described<M> && !std::is_polymorphic_v<M>>> {
    static bool Read(M& out, const Json& j, ReadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object, got " + detail::JsonTypeName(j));
            return false;
        }
        // Passing &out as an untyped pointer with M's description is sound because polymorphic
        // types are excluded above: the object is described by its static type.
        return ReadFields(M::StaticType(), &out, j, ctx);
    }
    static void Write(const M& v, Json& j) {
        j = Json::object();
        WriteFields(M::StaticType(), &v, j);
    }
    // Only described fields are copied; other members of `d` keep their values.
    static void Copy(M& d, const M& s, CloneContext& ctx) { CopyFields(M::StaticType(), &d, &s, ctx); }
};

}  // namespace arena

// Vector, quaternion, colour and rect fields; data asset references and asset paths.
#include "engine/reflect/data_asset_fields.h"
#include "engine/reflect/math_field_traits.h"
