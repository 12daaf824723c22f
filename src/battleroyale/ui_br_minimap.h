#pragma once
// UIBRMinimap: the battle-royale HUD's minimap. It shows the map picture the minimap camera took,
// the local player's position and heading (aboard the spawner, the spawner's) and the current and
// next safe-zone circles, all projected through that camera, optionally keeping the player at the
// centre and moving the map instead.
//
// When created it centres `container` on its parent with the pivot at its top-right corner, so
// the markers (its children) are placed from that corner: viewport (1, 1) is (0, 0) and (0, 0)
// is (-W, -H).

#include "engine/base/vector.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BRGameplayManager;
class Camera;
class RawImage;
class RectTransform;

class UIBRMinimap : public SceneComponent {
    ARENA_OBJECT(UIBRMinimap, SceneComponent)
public:
    Ref<RectTransform> container;  ///< the frame; the markers are its children
    Ref<RawImage> uiMap;           ///< shows the map picture
    Ref<RectTransform> uiPlayer;   ///< the player marker, turned with the player's heading
    Ref<RectTransform> uiCurrentCircle;
    Ref<RectTransform> uiNextCircle;
    bool lockCenterAtPlayer = false;  ///< keep the player centred and move the map
    Vector2 uiMapSize;                ///< W x H, canvas units; the container's authored size when zero

    static void Describe(Fields<UIBRMinimap>& f);

    /// The size markers are placed in (after creation).
    Vector2 MapSize() const { return uiMapSize; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    /// The frame's local position for a viewport point, shifted by `offset`.
    Vector2 Place(Vector3 viewport, Vector2 offset) const;
    void UpdateCircle(const BRGameplayManager& manager, const Camera& camera, RectTransform* marker,
                      Vector3 centre, float radius, Vector2 offset) const;
};

}  // namespace arena
