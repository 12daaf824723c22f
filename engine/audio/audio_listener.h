#pragma once
// AudioListener: where sounds are heard from; put it on the camera's object. The listener enabled
// last is the one in use; with none, distance does not lower any volume.

#include "engine/scene/scene_component.h"

namespace arena {

class AudioListener : public SceneComponent {
    ARENA_OBJECT(AudioListener, SceneComponent)
public:
    static void Describe(Fields<AudioListener>&);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace arena
