/*
 * Maps the message id at the front of a packet to a stored handler and runs it over the remaining
 * bytes. The body reader carries the verdict back: its error state after the call separates
 * Handled from Malformed. Failures are only logged and returned, so the connection stays open
 * until the caller acts.
 */
#include "engine/net/message_handlers.h"

#include "engine/base/log.h"

namespace arena {

void MessageHandlers::Register(MessageId id, Handler handler) {
    handlers[id] = std::make_shared<const Handler>(std::move(handler));
}

void MessageHandlers::Unregister(MessageId id) {
    handlers.erase(id);
}

bool MessageHandlers::Has(MessageId id) const {
    return handlers.contains(id);
}

DispatchResult MessageHandlers::Dispatch(NetConnection& from, std::span<const uint8_t> packet) const {
    NetReader header(packet);
    const MessageId id = header.ReadUInt16();
    if (!header.Ok()) {
        Log::Warning("[Net] connection {} ({}) sent a packet of {} bytes, too short for a message id",
                     from.Id(), from.Address(), packet.size());
        return {DispatchStatus::Truncated, 0};
    }
    const auto found = handlers.find(id);
    if (found == handlers.end()) {
        Log::Warning("[Net] connection {} ({}) sent unknown message id {}", from.Id(), from.Address(), id);
        return {DispatchStatus::UnknownId, id};
    }
    // The handler may erase its own entry, which leaves `found` dangling, so nothing after the
    // call touches the iterator.
    const std::shared_ptr<const Handler> handler = found->second;
    NetReader body(packet.subspan(2));
    (*handler)(from, body);
    // Checked after the handler has run, so whatever it changed before the bad read stays changed.
    if (!body.Ok()) {
        Log::Warning("[Net] connection {} ({}) sent malformed message {}: {} at body byte {} of {}",
                     from.Id(), from.Address(), id, body.Error(), body.Position(), packet.size() - 2);
        return {DispatchStatus::Malformed, id};
    }
    return {DispatchStatus::Handled, id};
}

}  // namespace arena
