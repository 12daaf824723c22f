#include "src/match/chat_bubble.h"

namespace arena {

ARENA_REGISTER(ChatBubble)

}  // namespace arena
