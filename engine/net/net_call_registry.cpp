/*
 * Holds the process-wide table of network calls, keyed by id. Registrations fill it through Add,
 * and Find returns null for an id nobody registered.
 */
#include "engine/net/net_call_registry.h"

#include "engine/base/log.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace arena {
namespace {

std::map<uint32_t, std::unique_ptr<NetCallInfo>>& Calls() {
    // Built on first use, so static initialisers in other source files can register calls whatever
    // order they run in. Entries are never removed, so the pointers kept by NetCallTable stay
    // valid.
    static std::map<uint32_t, std::unique_ptr<NetCallInfo>> calls;
    return calls;
}

}  // namespace

const char* NetCallKindName(NetCallKind kind) {
    switch (kind) {
        case NetCallKind::Command:
            return "command";
        case NetCallKind::ClientCall:
            return "client call";
        case NetCallKind::TargetCall:
            return "target call";
    }
    return "call";
}

const NetCallInfo& NetCallRegistry::Add(NetCallInfo info) {
    auto& calls = Calls();
    const auto found = calls.find(info.id);
    if (found != calls.end()) {
        // The first registration wins; a repeated one is discarded along with its kind, channel
        // and invoke.
        if (found->second->name == info.name) return *found->second;
        // Ids must be the same in every process, so a clash cannot be resolved at run time.
        Log::Error("[Net] network calls {} and {} have the same id {}; rename one", found->second->name,
                   info.name, info.id);
        std::abort();
    }
    auto owned = std::make_unique<NetCallInfo>(std::move(info));
    const NetCallInfo& entry = *owned;
    // entry refers to the heap object, not to owned, so it stays valid after the move.
    calls.emplace(entry.id, std::move(owned));
    return entry;
}

const NetCallInfo* NetCallRegistry::Find(uint32_t id) {
    const auto found = Calls().find(id);
    return found == Calls().end() ? nullptr : found->second.get();
}

}  // namespace arena
