#pragma once
// UIRandomAttribute: one attribute card: its title, description and icon, and the button that
// buys it with a stat point through the HUD.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Animator;
class CharacterAttributes;
class RawImage;
class Text;
class UIGameplay;

class UIRandomAttribute : public SceneComponent {
    ARENA_OBJECT(UIRandomAttribute, SceneComponent)
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<RawImage> icon;
    Ref<Animator> animator;  ///< plays animatorStateName from the start on each new card
    std::string animatorStateName;
    Ref<UIGameplay> uiGameplay;

    static void Describe(Fields<UIRandomAttribute>& f);

    void SetAttribute(CharacterAttributes* attribute);
    /// The HUD's AddAttribute with the shown attribute's asset name; nothing without one.
    void OnClickAddAttribute();
    CharacterAttributes* Attribute() const { return attribute; }

private:
    CharacterAttributes* attribute = nullptr;  ///< owned by the asset database
};

}  // namespace arena
