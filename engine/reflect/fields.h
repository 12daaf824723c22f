#pragma once
// Field descriptions: one per component, data asset and plain record, serving JSON loading,
// JSON writing and cloning.
//
//   class SpawnArea : public SceneComponent {
//       ARENA_OBJECT(SpawnArea, SceneComponent)
//   public:
//       float areaSizeX = 0;  ///< extent along world X
//       static void Describe(Fields<SpawnArea>& f);
//   };
//   // in the .cpp, which includes field_traits.h (engine/scene/ref_fields.h for references):
//   void SpawnArea::Describe(Fields<SpawnArea>& f) { f("areaSizeX", &SpawnArea::areaSizeX); }
//   ARENA_REGISTER(SpawnArea)
//
// A type's description lists only its own fields; the base type's come first automatically.
// This header leaves JSON declared only (json_fwd.hpp): headers include it, and the JSON readers
// are instantiated once, in the .cpp that holds the Describe body.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/reflect/type_info.h"

namespace arena {

using Json = nlohmann::ordered_json;

class SceneObject;
class DataAsset;

/// What references in asset files resolve against; the asset database provides it.
class AssetResolver {
public:
    virtual ~AssetResolver() = default;
    /// "@Name": a data asset of (or derived from) `type`; null when there is none.
    virtual DataAsset* FindAsset(const TypeInfo& type, const std::string& name) = 0;
    /// "$Name": the root object of a template; null when there is none.
    virtual SceneObject* FindTemplate(const std::string& name) = 0;
    /// "#name": an object of the file being read; null when there is none.
    virtual SceneObject* FindLocalObject(const std::string& name) = 0;
    /// A clip, texture or font path under the assets folder exists.
    virtual bool HasFile(const std::string& path) = 0;
};

/// State of one JSON read: where we are (for error messages), what to resolve against, and the
/// reference fix-ups that must wait until every object of the file exists.
class ReadContext {
public:
    std::string file;                      ///< file name shown in errors
    AssetResolver* resolver = nullptr;     ///< null when reading plain records
    bool reportUnknownFields = true;       ///< plain records ignore unknown keys
    std::vector<std::string> errors;       ///< "file: path: message"

    void Error(const std::string& message);
    std::string PathText() const;
    bool Ok() const { return errors.empty(); }

    /// Runs after every object of the file has been built (used by "#name" references).
    void Defer(std::function<void()> fixup) { fixups.push_back(std::move(fixup)); }
    void RunDeferred();

    /// Scoped JSON path segment ("weapons", "[2]").
    class Scope {
    public:
        Scope(ReadContext& c, std::string segment) : ctx(c) { ctx.path.push_back(std::move(segment)); }
        ~Scope() { ctx.path.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& ctx;
    };

private:
    std::vector<std::string> path;
    std::vector<std::function<void()>> fixups;
};

/// Maps the pieces of a cloned tree (objects, transforms, components) to their copies, so that
/// references inside the source are re-pointed into the clone.
class CloneContext {
public:
    void Add(const void* source, void* copy) { map.emplace_back(source, copy); }
    void* Find(const void* source) const {
        for (const auto& [s, c] : map)
            if (s == source) return c;
        return nullptr;
    }

private:
    std::vector<std::pair<const void*, void*>> map;
};

/// How one member type is read, written and copied. Specialise for new member types.
template <typename M, typename Enable = void>
struct FieldTraits;

class FieldBase {
public:
    explicit FieldBase(std::string fieldName) : name(std::move(fieldName)) {}
    virtual ~FieldBase() = default;
    const std::string& Name() const { return name; }
    /// Reads the JSON value into the field of `owner`; reports problems through `ctx`.
    virtual bool Read(void* owner, const Json& value, ReadContext& ctx) const = 0;
    virtual void Write(const void* owner, Json& out) const = 0;
    virtual void Copy(void* dst, const void* src, CloneContext& ctx) const = 0;

private:
    std::string name;
};

template <typename Owner, typename M>
class MemberField final : public FieldBase {
public:
    MemberField(std::string fieldName, M Owner::*m) : FieldBase(std::move(fieldName)), member(m) {}
    bool Read(void* owner, const Json& value, ReadContext& ctx) const override {
        return FieldTraits<M>::Read(static_cast<Owner*>(owner)->*member, value, ctx);
    }
    void Write(const void* owner, Json& out) const override {
        FieldTraits<M>::Write(static_cast<const Owner*>(owner)->*member, out);
    }
    void Copy(void* dst, const void* src, CloneContext& ctx) const override {
        FieldTraits<M>::Copy(static_cast<Owner*>(dst)->*member, static_cast<const Owner*>(src)->*member, ctx);
    }

private:
    M Owner::*member;
};

/// The builder handed to a type's Describe function.
template <typename T>
class Fields {
public:
    explicit Fields(TypeInfo& t) : type(t) {}
    template <typename M>
    Fields& operator()(const char* name, M T::*member) {
        type.ownFields.push_back(std::make_unique<MemberField<T, M>>(name, member));
        return *this;
    }

private:
    TypeInfo& type;
};

/// Reads every key of a JSON object into the described fields of `object` (of type `type`).
/// Missing keys keep their defaults; unknown keys are errors when the context reports them.
bool ReadFields(const TypeInfo& type, void* object, const Json& json, ReadContext& ctx,
                const std::vector<std::string>& skipKeys = {});
/// Writes every described field, base fields first, in declaration order.
void WriteFields(const TypeInfo& type, const void* object, Json& out);
/// Copies every described field from `src` to `dst` (both of type `type`).
void CopyFields(const TypeInfo& type, void* dst, const void* src, CloneContext& ctx);

/// A chain root specializes this to read facts from a type's own members that the type does not
/// publish (which hooks it overrides); every ARENA_OBJECT type befriends each specialization.
/// The primary one knows nothing.
template <typename T>
struct MemberProbe {};

namespace detail {

template <typename T>
void DescribeInto(TypeInfo& info) {
    Fields<T> f(info);
    if constexpr (requires { T::Describe(f); }) T::Describe(f);
}

/// Builds the description of T. The kind comes from the root of the chain (SceneComponent and
/// DataAsset describe themselves by hand); chains rooted in nothing are plain records.
template <typename T, typename Base>
TypeInfo MakeTypeInfo(const char* name, TypeKind rootKind = TypeKind::Record) {
    TypeInfo info;
    info.name = name;
    info.kind = rootKind;
    if constexpr (!std::is_void_v<Base>) {
        info.kind = Base::StaticType().kind;
        info.baseGetter = [] { return &Base::StaticType(); };
        info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = []() -> void* { return new T(); };
    }
    if constexpr (requires { MemberProbe<T>::declaredHooks; }) info.declaredHooks = MemberProbe<T>::declaredHooks;
    DescribeInto<T>(info);
    return info;
}

}  // namespace detail

/// True for types declared with ARENA_OBJECT or ARENA_RECORD.
template <typename T>
concept Described = requires { { T::StaticType() } -> std::same_as<const TypeInfo&>; };

}  // namespace arena

/// Inside a class deriving from a described base (a component or data asset).
#define ARENA_OBJECT(ThisType, BaseType)                                          \
public:                                                                           \
    using Base = BaseType;                                                        \
    static const ::arena::TypeInfo& StaticType();                                 \
    const ::arena::TypeInfo& GetType() const override { return StaticType(); }    \
    template <typename>                                                           \
    friend struct ::arena::MemberProbe;                                           \
                                                                                  \
private:

/// Inside a plain record (no virtual functions needed); BaseType may be void.
#define ARENA_RECORD(ThisType, BaseType)          \
public:                                           \
    using Base = BaseType;                        \
    static const ::arena::TypeInfo& StaticType(); \
                                                  \
private:

/// In the .cpp of a described type: builds its description and registers its name.
#define ARENA_REGISTER(ThisType)                                                               \
    const ::arena::TypeInfo& ThisType::StaticType() {                                          \
        static const ::arena::TypeInfo info =                                                  \
            ::arena::detail::MakeTypeInfo<ThisType, ThisType::Base>(#ThisType);                \
        return info;                                                                           \
    }                                                                                          \
    [[maybe_unused]] static const bool arenaRegistered_##ThisType =                            \
        (::arena::TypeRegistry::Register(ThisType::StaticType()), true);
