#pragma once
// Registered network calls: commands (owning client -> server), client calls (server -> every
// ready client) and target calls (server -> one client). Each is a method of a NetBehaviour class,
// registered once in that class's .cpp:
//
//   ARENA_NET_COMMAND(CharacterEntity, OnCmdChangeWeapon)
//   ARENA_NET_CLIENT_CALL(CharacterEntity, RpcReload)
//   ARENA_NET_TARGET_CALL(CharacterEntity, TargetSpawn)
//   ARENA_NET_CLIENT_CALL(CharacterEntity, RpcHitEffect, NetChannel::Unreliable)
//
// A call travels reliable and ordered unless its registration names NetChannel::Unreliable:
// effects and calls a newer one supersedes, which must not wait behind a lost packet.
// The call id is NetNameHash("Class::Method"), the same in every process. Arguments travel in
// parameter order through NetCodec of each decayed parameter type; methods must not be overloaded.

#include "engine/net/net_hash.h"
#include "engine/net/transport.h"
#include "engine/wire/net_codec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace arena {

class NetBehaviour;

enum class NetCallKind : uint8_t { Command, ClientCall, TargetCall };

const char* NetCallKindName(NetCallKind kind);

struct NetCallInfo {
    uint32_t id = 0;
    NetCallKind kind = NetCallKind::Command;
    std::string name;  ///< "Class::Method"
    NetChannel channel = NetChannel::Reliable;  ///< how the call travels (declared with it)
    /// Reads the arguments and runs the method on `target`; false when `target` is not of the
    /// method's class or the arguments do not read (the reader then tells why).
    std::function<bool(NetBehaviour& target, NetReader& args)> invoke;
};

/// Every registered call by id. Filled by static initialisers and never cleared: it describes code,
/// not state, so it needs no test reset.
class NetCallRegistry {
public:
    /// A second registration of a name is ignored; two names with one id stop the program (rename one).
    static const NetCallInfo& Add(NetCallInfo info);
    static const NetCallInfo* Find(uint32_t id);
};

/// Maps a method pointer back to its registration, per class and signature.
template <typename Cls, typename... P>
class NetCallTable {
public:
    using Method = void (Cls::*)(P...);
    static void Add(Method method, const NetCallInfo* info) { Entries().push_back({method, info}); }
    static const NetCallInfo* Find(Method method) {
        for (const auto& [m, info] : Entries())
            if (m == method) return info;
        return nullptr;
    }

private:
    static std::vector<std::pair<Method, const NetCallInfo*>>& Entries() {
        static std::vector<std::pair<Method, const NetCallInfo*>> entries;
        return entries;
    }
};

namespace detail {

template <typename Cls, typename... P, size_t... I>
bool InvokeNetCall(Cls& target, void (Cls::*method)(P...), NetReader& r, std::index_sequence<I...>) {
    std::tuple<std::decay_t<P>...> args;
    // A braced list reads the arguments strictly left to right.
    [[maybe_unused]] const int order[] = {0, (NetCodec<std::decay_t<P>>::Read(r, std::get<I>(args)), 0)...};
    if (!r.Ok()) return false;
    (target.*method)(std::get<I>(args)...);
    return true;
}

template <typename Cls, typename... P>
bool RegisterNetCall(NetCallKind kind, const char* name, void (Cls::*method)(P...),
                     NetChannel channel = NetChannel::Reliable) {
    static_assert(std::is_base_of_v<NetBehaviour, Cls>, "network calls are methods of NetBehaviour classes");
    static_assert((NetEncodable<std::decay_t<P>> && ...), "every argument type needs a NetCodec");
    NetCallInfo info;
    info.id = NetNameHash(name);
    info.kind = kind;
    info.name = name;
    info.channel = channel;
    info.invoke = [method](NetBehaviour& target, NetReader& r) {
        auto* self = dynamic_cast<Cls*>(&target);
        if (self == nullptr) return false;
        return InvokeNetCall(*self, method, r, std::index_sequence_for<P...>{});
    };
    NetCallTable<Cls, P...>::Add(method, &NetCallRegistry::Add(std::move(info)));
    return true;
}

}  // namespace detail
}  // namespace arena

#define ARENA_NET_CALL_JOIN2(a, b) a##b
#define ARENA_NET_CALL_JOIN(a, b) ARENA_NET_CALL_JOIN2(a, b)
#define ARENA_NET_CALL(kind, Cls, Method, ...)                                           \
    [[maybe_unused]] static const bool ARENA_NET_CALL_JOIN(arenaNetCall_, __COUNTER__) = \
        ::arena::detail::RegisterNetCall(kind, #Cls "::" #Method, &Cls::Method __VA_OPT__(, ) __VA_ARGS__);

// Each takes an optional channel after the method (::arena::NetChannel::Unreliable); reliable if omitted.
/// In the class's .cpp: Method runs on the server when the owning client calls Command(&Cls::Method, ...).
#define ARENA_NET_COMMAND(Cls, Method, ...) \
    ARENA_NET_CALL(::arena::NetCallKind::Command, Cls, Method __VA_OPT__(, ) __VA_ARGS__)
/// Method runs on every ready client when the server calls ClientCall(&Cls::Method, ...).
#define ARENA_NET_CLIENT_CALL(Cls, Method, ...) \
    ARENA_NET_CALL(::arena::NetCallKind::ClientCall, Cls, Method __VA_OPT__(, ) __VA_ARGS__)
/// Method runs on one client when the server calls TargetCall(connection, &Cls::Method, ...).
#define ARENA_NET_TARGET_CALL(Cls, Method, ...) \
    ARENA_NET_CALL(::arena::NetCallKind::TargetCall, Cls, Method __VA_OPT__(, ) __VA_ARGS__)
