/*
 * Moves the aiming mark to the pointer once per late frame and decides whether it is visible. Hits
 * arrive through an event that merely sets a deadline; the late frame compares that deadline with
 * the clock and switches the marker. Visibility is settled first, because the marker and the
 * position both depend on it.
 */
#include "src/hud/ui_crosshair.h"

#include "engine/app/application.h"
#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/combat/character_entity.h"
#include "src/hud/ui_gameplay.h"

namespace arena {

void UICrosshair::Describe(Fields<UICrosshair>& f) {
    f("marker", &UICrosshair::marker);
    f("hitMarkerSeconds", &UICrosshair::hitMarkerSeconds);
    f("blockingPanels", &UICrosshair::blockingPanels);
}

ARENA_REGISTER(UICrosshair)

void UICrosshair::OnCreate() {
    rect.Reset(GetComponent<RectTransform>());
    hitSubscription =
        CharacterEntity::onLocalPlayerHit().Add(Life(), [this](CharacterEntity&) { ShowHitMarker(); });
}

void UICrosshair::ShowHitMarker() {
    // A new hit restarts the time instead of adding to it: hits at 10.0 and 10.1 with 0.25 seconds
    // end at 10.35. Unscaled time keeps the length the same when game time slows or stops.
    markerUntil = Time::UnscaledTime() + hitMarkerSeconds;
}

bool UICrosshair::IsHitMarkerShown() const {
    return Time::UnscaledTime() < markerUntil;
}

void UICrosshair::OnLateFrame() {
    const CharacterEntity* character = UIGameplay::LocalCharacter();
    bool visible = !Application::IsMobilePlatform() && character != nullptr && !character->IsDead();
    // Testing the whole hierarchy means a panel under an inactive parent does not block the mark.
    for (const Ref<SceneObject>& panel : blockingPanels)
        if (const SceneObject* p = panel.Get(); p != nullptr && p->ActiveInHierarchy()) visible = false;
    SetShown(visible);
    if (SceneObject* m = marker.Get()) m->SetActive(visible && IsHitMarkerShown());
    RectTransform* own = rect.Get();
    if (!visible || own == nullptr) return;
    // Pointer pixels to the parent's canvas units; the mark's anchors are the parent's corner.
    const Canvas* canvas = own->RootCanvas();
    // Falling back to 1 avoids a division by zero. At a scale of 1.5, pointer x 960 becomes 640
    // units.
    const float scale = canvas != nullptr && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
    own->SetAnchoredPosition(Input::MousePosition() / scale);
}

void UICrosshair::SetShown(bool value) {
    // The flag starts true to match children authored as active, so a first hidden frame does
    // switch them off.
    if (value == shown) return;
    shown = value;
    // Only the graphics go: the component keeps running to bring them back.
    for (Transform* child : GetTransform().Children())
        if (child->Object().GetComponent<Graphic>() != nullptr && &child->Object() != marker.Get())
            child->Object().SetActive(value);
}

}  // namespace arena
