#pragma once
// BRSpawnerBody: the spawner as everyone sees it. Every frame it puts its object where the
// battle-royale manager says the spawner is and faces it along the flight; its `body` (the parts
// that are drawn) shows only while the spawner flies. It runs on every peer from the manager's
// synced flight, so it needs no network identity of its own.

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"

namespace arena {

class BRGameplayManager;

class BRSpawnerBody : public SceneComponent {
    ARENA_OBJECT(BRSpawnerBody, SceneComponent)
public:
    Ref<SceneObject> body;  ///< shown during the flight; a child, so this object keeps its frames

    static void Describe(Fields<BRSpawnerBody>& f);

    /// Whether the spawner is in the air for `manager`: the gathering is over and flight is left.
    static bool IsFlying(const BRGameplayManager& manager);

protected:
    /// After the frame's steps, so it shows where the manager's step left the spawner.
    void OnLateFrame() override;
};

}  // namespace arena
