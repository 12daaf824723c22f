#pragma once
// Framing: a packet is one message, a u16 id (little endian) followed by the body. The body
// runs to the end of the packet, so it carries no length of its own.

#include "engine/wire/net_message_ids.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <concepts>
#include <utility>

namespace arena {

/// A message with its own class. Serialize and Deserialize keep one field order, side by side.
class NetMessage {
public:
    virtual ~NetMessage() = default;
    virtual void Serialize(NetWriter& writer) const = 0;
    /// Reads the fields in Serialize's order; false on bad input (the reader tells why).
    [[nodiscard]] virtual bool Deserialize(NetReader& reader) = 0;
};

/// Resets the writer and writes one whole packet: the id, then what writeBody appends.
template <std::invocable<NetWriter&> WriteBody>
void WriteMessage(NetWriter& writer, MessageId id, WriteBody&& writeBody) {
    writer.Reset();
    writer.WriteUInt16(id);
    std::forward<WriteBody>(writeBody)(writer);
}
void WriteMessage(NetWriter& writer, MessageId id, const NetMessage& message);

}  // namespace arena
