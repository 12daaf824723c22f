#pragma once
// Named operations of component types, for calls authored in asset files: a button's click
// calls "UIGameplay.Respawn" on an object of the screen. Each type lists its operations once,
// in its .cpp beside ARENA_REGISTER:
//
//   ARENA_CALLS(UIGameplay) {
//       calls("Respawn", &UIGameplay::Respawn);            // void()
//       calls("AddAttribute", &UIGameplay::AddAttribute);  // void(const std::string&)
//   }
//
// An operation takes nothing or one bool, int, float or string. Its argument arrives as text
// (authored, or the event's own value) and is parsed strictly when the call is made; a text
// that does not parse makes the call fail without running it.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/reflect/type_info.h"

namespace arena {

class SceneComponent;

struct SceneCall {
    const TypeInfo* type = nullptr;  ///< the component type the operation belongs to
    std::string name;                ///< "Type.Operation"
    bool takesArgument = false;
    /// Runs the operation on `target` (a component of `type`); false when `argument` does not
    /// parse as the operation's parameter.
    std::function<bool(SceneComponent& target, std::string_view argument)> invoke;
};

class SceneCalls {
public:
    static void Register(SceneCall call);
    /// The operation of a type or, failing that, of its nearest base that has one by that name.
    static const SceneCall* Find(const TypeInfo& type, std::string_view operation);
    /// By "Type.Operation"; null when either part is unknown.
    static const SceneCall* Find(std::string_view qualifiedName);
};

namespace detail {
bool ParseCallArgument(std::string_view text, bool& out);
bool ParseCallArgument(std::string_view text, int& out);
bool ParseCallArgument(std::string_view text, float& out);
bool ParseCallArgument(std::string_view text, std::string& out);
}  // namespace detail

/// What an ARENA_CALLS body fills in.
template <typename T>
class CallTable {
public:
    void operator()(std::string_view operation, void (T::*fn)()) {
        SceneCall call = Make(operation, false);
        call.invoke = [fn](SceneComponent& target, std::string_view) {
            (static_cast<T&>(target).*fn)();
            return true;
        };
        SceneCalls::Register(std::move(call));
    }
    template <typename A>
    void operator()(std::string_view operation, void (T::*fn)(A)) {
        using Value = std::remove_cvref_t<A>;
        static_assert(std::is_same_v<Value, bool> || std::is_same_v<Value, int> ||
                          std::is_same_v<Value, float> || std::is_same_v<Value, std::string>,
                      "an authored call takes nothing or one bool, int, float or string");
        SceneCall call = Make(operation, true);
        call.invoke = [fn](SceneComponent& target, std::string_view argument) {
            Value value{};
            if (!detail::ParseCallArgument(argument, value)) return false;
            (static_cast<T&>(target).*fn)(value);
            return true;
        };
        SceneCalls::Register(std::move(call));
    }

private:
    static SceneCall Make(std::string_view operation, bool takesArgument) {
        SceneCall call;
        call.type = &T::StaticType();
        call.name = T::StaticType().name + "." + std::string(operation);
        call.takesArgument = takesArgument;
        return call;
    }
};

}  // namespace arena

#define ARENA_CALLS(ThisType)                                                       \
    static void ArenaDescribeCalls_##ThisType(::arena::CallTable<ThisType>& calls); \
    [[maybe_unused]] static const bool arenaCallsRegistered_##ThisType = [] {       \
        ::arena::CallTable<ThisType> table;                                         \
        ArenaDescribeCalls_##ThisType(table);                                       \
        return true;                                                                \
    }();                                                                            \
    static void ArenaDescribeCalls_##ThisType(::arena::CallTable<ThisType>& calls)
