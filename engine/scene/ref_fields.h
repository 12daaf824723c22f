/*
 * Converts both kinds of reference field to and from JSON and copies them on cloning. PartOf goes
 * from a named object to the part the field wants, and OwnerOf goes back from the part to the
 * object when writing. A Ref is read in two steps, a check of the text at once and a deferred
 * lookup, while a TemplateRef is looked up immediately.
 */
#pragma once
// How Ref<T> ("#name", an object of the same file) and TemplateRef<T> ("$Name") fields are read,
// written and cloned.

#include "engine/reflect/field_traits.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

namespace detail {
/// The T of an object: the object itself, its transform, or its first T component.
template <typename T>
T* PartOf(SceneObject* o) {
    // Null passes through, so a caller can test the part alone and then use the object to tell
    // which of the two was missing.
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>)
        return o;
    else if constexpr (std::is_same_v<T, Transform>)
        return &o->GetTransform();
    else
        return o->GetComponent<T>();
}
const std::string& ObjectNameOf(const SceneObject* o);
const std::string& TypeNameForRef(const SceneObject*);
const std::string& TypeNameForRef(const Transform*);
template <typename T>
const std::string& TypeNameForRef(const T*) {
    return T::StaticType().name;
}
template <typename T>
const SceneObject* OwnerOf(const T* t) {
    if constexpr (std::is_same_v<T, SceneObject>)
        return t;
    else
        return &t->Object();
}
}  // namespace detail

template <typename T>
struct FieldTraits<Ref<T>> {
    static bool Read(Ref<T>& out, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            out.Reset();
            return true;
        }
        // Searching backwards from position 0 tests only the first character: "#Door" passes and
        // gives the name "Door", while "Door" is refused.
        if (!j.is_string() || j.get_ref<const std::string&>().rfind('#', 0) != 0) {
            ctx.Error("expected an object reference \"#name\" or null, got " + detail::JsonTypeName(j));
            return false;
        }
        std::string name = j.get<std::string>().substr(1);
        // Saved now for the error text, because reading may have moved on to other fields when the
        // deferred step runs.
        std::string where = ctx.PathText();
        AssetResolver* resolver = ctx.resolver;
        // Objects later in the file may be the target: resolve once the file is built.
        ctx.Defer([&out, &ctx, name, where, resolver] {
            // The field and the context are captured by reference, so both must still be at the
            // same address when this runs.
            SceneObject* o = resolver ? resolver->FindLocalObject(name) : nullptr;
            T* part = detail::PartOf<T>(o);
            if (!part) {
                std::string what = o ? "object '" + name + "' has no " + detail::TypeNameForRef(static_cast<T*>(nullptr))
                                     : "no object named '" + name + "' in this file";
                ctx.errors.push_back((ctx.file.empty() ? "" : ctx.file + ": ") + where + ": broken reference: " + what);
                return;
            }
            out.Reset(part);
        });
        // True means only that the text is well formed. A name that leads nowhere is reported
        // later through ctx.errors, and the field then keeps the value it had.
        return true;
    }
    static void Write(const Ref<T>& v, Json& j) {
        T* t = v.Get();
        // Only the owner's name is written, so a component reads back as the T that PartOf finds
        // on that object. A destroyed target is written as null.
        j = t ? Json("#" + detail::ObjectNameOf(detail::OwnerOf(t))) : Json(nullptr);
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CloneContext& ctx) {
        T* t = s.Get();
        // When the context knows a counterpart of the target, the copy points to that. Otherwise
        // it shares the source's target.
        if (void* inside = t ? ctx.Find(t) : nullptr)
            d.Reset(static_cast<T*>(inside));
        else
            d = s;
    }
};

template <typename T>
struct FieldTraits<TemplateRef<T>> {
    static bool Read(TemplateRef<T>& out, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            out = {};
            return true;
        }
        if (!j.is_string() || j.get_ref<const std::string&>().rfind('$', 0) != 0) {
            ctx.Error("expected a template reference \"$Name\" or null, got " + detail::JsonTypeName(j));
            return false;
        }
        std::string name = j.get<std::string>().substr(1);
        // Unlike a Ref, the template must already be findable here, since a failed lookup fails
        // the read.
        SceneObject* root = ctx.resolver ? ctx.resolver->FindTemplate(name) : nullptr;
        if (!root) {
            ctx.Error("broken reference: no template named '" + name + "'");
            return false;
        }
        T* part = detail::PartOf<T>(root);
        if (!part) {
            ctx.Error("template '" + name + "' has no " + detail::TypeNameForRef(static_cast<T*>(nullptr)));
            return false;
        }
        out = TemplateRef<T>(part, name);
        return true;
    }
    // Written from the stored name, without looking at the target.
    static void Write(const TemplateRef<T>& v, Json& j) { j = v.Name().empty() ? Json(nullptr) : Json("$" + v.Name()); }
    static void Copy(TemplateRef<T>& d, const TemplateRef<T>& s, CloneContext&) { d = s; }
};

}  // namespace arena
