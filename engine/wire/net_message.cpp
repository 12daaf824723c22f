/*
 * Passes a message's Serialize as the callback another WriteMessage overload takes.
 */
#include "engine/wire/net_message.h"

namespace arena {

void WriteMessage(NetWriter& writer, MessageId id, const NetMessage& message) {
    WriteMessage(writer, id, [&](NetWriter& w) { message.Serialize(w); });
}

}  // namespace arena
