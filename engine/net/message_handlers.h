#pragma once
// The message handler registry: what runs for each message id a connection sends.

#include "engine/net/transport.h"
#include "engine/wire/net_message.h"

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>

namespace arena {

enum class DispatchStatus {
    Handled,
    Truncated,  ///< shorter than a message id
    UnknownId,  ///< no handler for the id
    Malformed,  ///< the handler left its reader in the error state
};

struct DispatchResult {
    DispatchStatus status = DispatchStatus::Handled;
    MessageId id = 0;  ///< 0 when Truncated
    bool Ok() const { return status == DispatchStatus::Handled; }
};

/// Handlers by message id.
///
/// A handler runs inside the transport's Poll with a reader over the body only. It may send,
/// disconnect connections and register or remove handlers (itself included); it must not keep the
/// reader or the connection reference. Leaving the reader in the error state (a read past the
/// end, or reader.Fail for a bad value) makes the message Malformed.
class MessageHandlers {
public:
    using Handler = std::function<void(NetConnection& from, NetReader& body)>;

    /// Replaces any handler of the id.
    void Register(MessageId id, Handler handler);
    /// Registers a handler that receives the body deserialized as T (default-constructible).
    template <typename T, typename Fn>
    void RegisterMessage(MessageId id, Fn handler) {
        Register(id, [handler = std::move(handler)](NetConnection& from, NetReader& body) {
            T message;
            if (message.Deserialize(body) && body.Ok())
                handler(from, message);
            else if (body.Ok())
                body.Fail("message rejected its body");
        });
    }
    void Unregister(MessageId id);
    bool Has(MessageId id) const;
    void Clear() { handlers.clear(); }

    /// Reads one packet's id and runs its handler. A truncated packet, an unknown id or a
    /// malformed body gets a warning naming the connection and the fault, and is returned so the
    /// caller can disconnect that connection (with DisconnectReason::BadMessage).
    DispatchResult Dispatch(NetConnection& from, std::span<const uint8_t> packet) const;

private:
    // Shared so a handler that replaces or removes itself is not destroyed while it runs.
    std::unordered_map<MessageId, std::shared_ptr<const Handler>> handlers;
};

}  // namespace arena
