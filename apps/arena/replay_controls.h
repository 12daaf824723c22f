#pragma once
// ReplayControls: the keys of `arena --replay FILE`. P pauses and goes on, the up and down arrows
// double and halve the speed (1/8 to 16), Tab follows the next character, F frees the camera:
// W A S D move it along its view, Q and E down and up, the right mouse button turns it; F again
// follows a character. Each change is an event line (replay_paused, replay_speed, replay_camera).

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameCharacter;
class ReplayServer;
class Text;

namespace client {

class ReplayControls : public SceneComponent {
    ARENA_OBJECT(ReplayControls, SceneComponent)
public:
    Ref<ReplayServer> replay;
    float freeSpeed = 12;       ///< metres a second of the free camera
    float turnDegrees = 0.25f;  ///< degrees per pixel of mouse travel with the right button held

    /// The line the overlay shows: time, speed, paused, camera.
    std::string StatusLine() const;

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnLateFrame() override;

private:
    void FollowNext();
    void MoveFreeCamera(float dt);

    bool freeCamera = false;
    Ref<BaseNetworkGameCharacter> followed;
    Ref<Text> statusText;  ///< the status line, top centre on a canvas of its own
};

}  // namespace client
}  // namespace arena
