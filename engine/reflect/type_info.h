#pragma once
// Run-time type descriptions of components, data assets and plain records: the type name used in
// asset files, the base type, a factory, and the described fields (see fields.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

class FieldBase;

enum class TypeKind { Component, DataAsset, Record };

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Record;
    const TypeInfo* (*baseGetter)() = nullptr;  ///< null at the root of a chain
    void* (*toBase)(void*) = nullptr;           ///< converts a pointer to this type into its base
    void* (*create)() = nullptr;                ///< null for abstract types
    /// Which of its chain root's overridable hooks the type or a base declares, one bit each as
    /// the root numbers them; all set when that cannot be told.
    uint32_t declaredHooks = ~0u;
    std::vector<std::unique_ptr<FieldBase>> ownFields;

    const TypeInfo* Base() const { return baseGetter ? baseGetter() : nullptr; }
    bool IsA(const TypeInfo& other) const;
    bool IsAbstract() const { return create == nullptr; }
    /// Own field by name, else a base type's; fills `ownerPtr` with `object` cast to the owner.
    const FieldBase* FindField(std::string_view fieldName, void* object, void** ownerPtr) const;
    /// Calls fn(field, ownerPtr) for every field, base types first, in declaration order.
    template <typename Fn>
    void ForEachField(void* object, Fn&& fn) const;
    template <typename Fn>
    void ForEachField(const void* object, Fn&& fn) const;
};

/// Every registered type by name (types register at start-up through ARENA_REGISTER).
class TypeRegistry {
public:
    static void Register(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static const std::vector<const TypeInfo*>& All();
};

template <typename Fn>
void TypeInfo::ForEachField(void* object, Fn&& fn) const {
    if (const TypeInfo* base = Base()) base->ForEachField(toBase(object), fn);
    for (const auto& f : ownFields) fn(*f, object);
}

template <typename Fn>
void TypeInfo::ForEachField(const void* object, Fn&& fn) const {
    ForEachField(const_cast<void*>(object),
                 [&](const FieldBase& f, void* owner) { fn(f, static_cast<const void*>(owner)); });
}

}  // namespace arena
