#pragma once
// ChatBubble: the root of an authored speech bubble (assets/templates/ChatBubble.json). It names
// the bubble's text and its emoticons so that a ChatterEntity that clones the bubble can find
// them; it has no behaviour of its own. The chatter clones it under the character, so the bubble
// sits at the head point and is a small canvas there, placed on screen as the overhead bars are.

#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"

namespace arena {

class ChatBubble : public SceneComponent {
    ARENA_OBJECT(ChatBubble, SceneComponent)
public:
    Ref<SceneObject> bubbleRoot;              ///< the text panel, shown and hidden as a whole
    Ref<Text> text;                           ///< the bubble's text
    std::vector<Ref<SceneObject>> emoticons;  ///< selected by index (the emoticon id)

    static void Describe(Fields<ChatBubble>& f);
};

}  // namespace arena
