#include "src/battleroyale/ui_br_minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/battleroyale/br_mini_map_camera.h"
#include "src/match/base_network_game_character.h"

namespace arena {

void UIBRMinimap::Describe(Fields<UIBRMinimap>& f) {
    f("container", &UIBRMinimap::container)("uiMap", &UIBRMinimap::uiMap)("uiPlayer", &UIBRMinimap::uiPlayer);
    f("uiCurrentCircle", &UIBRMinimap::uiCurrentCircle)("uiNextCircle", &UIBRMinimap::uiNextCircle);
    f("lockCenterAtPlayer", &UIBRMinimap::lockCenterAtPlayer)("uiMapSize", &UIBRMinimap::uiMapSize);
}

ARENA_REGISTER(UIBRMinimap)

namespace {

constexpr Vector2 kCentre{0.5f, 0.5f};

/// Puts a child of the frame (anchored at the frame's centre) with its pivot at `local` from the
/// frame's top-right corner, without reading the layout back: a frame of W x H with its pivot at
/// that corner puts the centre at (-W/2, -H/2). What has not changed is not set, so a still
/// minimap lays nothing out again.
void PlaceInFrame(RectTransform& rect, Vector2 frameSize, Vector2 local, const Vector2* size = nullptr) {
    if (rect.AnchorMin() != kCentre || rect.AnchorMax() != kCentre) rect.SetAnchors(kCentre, kCentre);
    if (size != nullptr && rect.SizeDelta() != *size) rect.SetSizeDelta(*size);
    if (const Vector2 anchored = local + frameSize / 2; rect.AnchoredPosition() != anchored)
        rect.SetAnchoredPosition(anchored);
}

bool CirclesShown(BRState state) {
    return state == BRState::ShrinkDelaying || state == BRState::Shrinking || state == BRState::LastCircle;
}

}  // namespace

void UIBRMinimap::OnCreate() {
    RectTransform* frame = container.Get();
    if (frame == nullptr) return;
    if (uiMapSize.SqrMagnitude() == 0) uiMapSize = frame->Size();
    frame->SetAnchors(kCentre, kCentre);
    frame->SetPivot({1, 1});
    frame->SetSizeDelta(uiMapSize);
    frame->SetLocalPosition(uiMapSize / 2);
}

Vector2 UIBRMinimap::Place(Vector3 viewport, Vector2 offset) const {
    const Vector2 size = uiMapSize;
    return Vector2{viewport.x * size.x - size.x, viewport.y * size.y - size.y} + offset;
}

void UIBRMinimap::OnFrame() {
    BRMiniMapCamera* miniMap = BRMiniMapCamera::Singleton();
    const Camera* camera = miniMap != nullptr ? miniMap->TempCamera() : nullptr;
    // Until there is a picture the frame shows its own background, not a blank white image.
    const bool hasPicture = camera != nullptr && miniMap->MapTexture() != nullptr;
    if (RawImage* map = uiMap.Get(); map != nullptr && map->Enabled() != hasPicture)
        map->SetEnabled(hasPicture);
    if (camera == nullptr) return;
    const Vector2 size = uiMapSize;
    Vector2 offset;
    const BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
    // Watching without a character of one's own: no marker left where it was last.
    if (RectTransform* marker = uiPlayer.Get();
        marker != nullptr && marker->Object().ActiveSelf() != (local != nullptr))
        marker->Object().SetActive(local != nullptr);
    if (local != nullptr) {
        const Transform& t = local->GetTransform();
        const Vector3 v = camera->WorldToViewportPoint(t.Position());
        if (lockCenterAtPlayer) offset = {(0.5f - v.x) * size.x, (0.5f - v.y) * size.y};
        if (RectTransform* marker = uiPlayer.Get()) {
            // Off the map (the spawner over the sea) the arrow waits at the frame's edge.
            const Vector2 at = Place(v, offset);
            PlaceInFrame(*marker, size, {std::clamp(at.x, -size.x, 0.0f), std::clamp(at.y, -size.y, 0.0f)});
            // Yaw turns clockwise seen from above; the screen's angles run the other way.
            marker->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, -t.EulerAngles().y));
        }
    }
    if (RawImage* map = uiMap.Get()) {
        map->SetTexture(miniMap->MapTexture());
        if (RectTransform* rect = map->Rect())
            PlaceInFrame(*rect, size, Vector2{size.x / 2 - size.x, size.y / 2 - size.y} + offset, &size);
    }
    if (const BRGameplayManager* manager = BRGameplayManager::Singleton()) {
        UpdateCircle(*manager, *camera, uiCurrentCircle.Get(), manager->currentCenterPosition.Get(),
                     manager->currentRadius.Get(), offset);
        UpdateCircle(*manager, *camera, uiNextCircle.Get(), manager->nextCenterPosition.Get(),
                     manager->nextRadius.Get(), offset);
    }
}

void UIBRMinimap::UpdateCircle(const BRGameplayManager& manager, const Camera& camera, RectTransform* marker,
                               Vector3 centre, float radius, Vector2 offset) const {
    if (marker == nullptr) return;
    const BRState state = manager.currentState.Get();
    if (const bool shown = CirclesShown(state); marker->Object().ActiveSelf() != shown)
        marker->Object().SetActive(shown);
    if (state == BRState::WaitingForPlayers) return;
    const Vector3 c = camera.WorldToViewportPoint(centre);
    const Vector3 e = camera.WorldToViewportPoint(centre + Vector3{radius, radius, radius});
    const float d = std::abs(e.x - c.x);
    const Vector2 size = uiMapSize;
    const Vector2 diameter{2 * d * size.x, 2 * d * size.y};
    PlaceInFrame(*marker, size, Place(c, offset), &diameter);
}

}  // namespace arena
