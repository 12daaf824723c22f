#pragma once
// Selectable: the base of interactive widgets (button, toggle, slider). It follows the pointers
// over it and pressing it, and tints its target graphic for the state: normal, hover, pressed or
// disabled. A widget is interactable when its own flag and every canvas group above it say so.

#include "engine/base/color.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace arena {

class Selectable : public SceneComponent,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
    ARENA_OBJECT(Selectable, SceneComponent)
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    Ref<Graphic> targetGraphic;  ///< tinted for the state; a Graphic on this object when empty
    Color normalColor = Color::White();
    Color hoverColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool Interactable() const { return interactable; }
    void SetInteractable(bool v);
    /// Own flag, enabled, and every canvas group above allows interaction.
    bool IsInteractable() const;
    State CurrentState() const;
    /// Pressed by some pointer right now.
    bool IsPressed() const { return pressCount > 0 && IsInteractable(); }
    Graphic* TargetGraphic() const;

    static void Describe(Fields<Selectable>& f);

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerEnter(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Follows canvas-group changes made by other code.
    void OnLateFrame() override { ApplyTint(); }
    void ApplyTint();

private:
    bool interactable = true;
    int pressCount = 0;  ///< pointers pressing it
    int hoverCount = 0;  ///< pointers over it
};

}  // namespace arena
