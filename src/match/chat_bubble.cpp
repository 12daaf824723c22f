/*
 * Lists the bubble's root, text and emoticon references by name and registers the component.
 */
#include "src/match/chat_bubble.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void ChatBubble::Describe(Fields<ChatBubble>& f) {
    f("bubbleRoot", &ChatBubble::bubbleRoot);
    f("text", &ChatBubble::text);
    f("emoticons", &ChatBubble::emoticons);
}

ARENA_REGISTER(ChatBubble)

}  // namespace arena
