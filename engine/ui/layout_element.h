#pragma once
// Preferred sizes that layout groups ask of their children. A component that knows how big it
// wants to be (a LayoutElement, a text) implements PreferredSizeSource; a negative value means
// "no preference", and the group then uses the child's current size.

#include "engine/scene/scene_component.h"

namespace arena {

class PreferredSizeSource {
public:
    virtual ~PreferredSizeSource() = default;
    /// Canvas units; negative for none.
    virtual float PreferredWidth() const = 0;
    virtual float PreferredHeight() const = 0;
};

class LayoutElement : public SceneComponent, public PreferredSizeSource {
    ARENA_OBJECT(LayoutElement, SceneComponent)
public:
    float preferredWidth = -1;   ///< canvas units; negative for none
    float preferredHeight = -1;  ///< canvas units; negative for none
    bool ignoreLayout = false;   ///< layout groups skip this child entirely

    float PreferredWidth() const override { return preferredWidth; }
    float PreferredHeight() const override { return preferredHeight; }

    static void Describe(Fields<LayoutElement>& f);
};

}  // namespace arena
