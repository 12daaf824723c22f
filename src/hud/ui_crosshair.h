#pragma once
// UICrosshair: the desktop's aiming mark at the pointer, and a short hit marker when a shot of
// the local player lands. Hidden on mobile devices (the aim stick aims there), while the local
// player is dead or absent, and while a panel that takes the pointer is open.

#include <vector>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"

namespace arena {

class CharacterEntity;
class RectTransform;

class UICrosshair : public SceneComponent {
    ARENA_OBJECT(UICrosshair, SceneComponent)
public:
    Ref<SceneObject> marker;                       ///< the hit marker, shown for hitMarkerSeconds after a hit
    float hitMarkerSeconds = 0.25f;                ///< unscaled seconds
    std::vector<Ref<SceneObject>> blockingPanels;  ///< while any is active the mark hides

    static void Describe(Fields<UICrosshair>& f);

    /// Shows the hit marker from now on (the local player's hit landed).
    void ShowHitMarker();
    bool IsHitMarkerShown() const;

protected:
    void OnCreate() override;
    void OnLateFrame() override;

private:
    void SetShown(bool shown);

    Ref<RectTransform> rect;
    Subscription hitSubscription;
    double markerUntil = -1;  ///< unscaled time
    bool shown = true;
};

}  // namespace arena
