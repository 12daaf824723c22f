#pragma once
// FPSCounter: the on-screen frame time, smoothed over frames and written about once a second as
// "16.7 ms (60 fps)": red under 10 fps, yellow under 30, green otherwise.

#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Text;

class FPSCounter : public SceneComponent {
    ARENA_OBJECT(FPSCounter, SceneComponent)
public:
    Ref<Text> textFPS;
    float deltaTime = 0;  ///< smoothed unscaled frame time, seconds

    static void Describe(Fields<FPSCounter>& f);

protected:
    void OnFrame() override;
    void OnLateFrame() override;

private:
    float _timeUpdateDelay = 1;  ///< seconds between text refreshes
    float _timeUpdate = 0;       ///< game time of the last refresh
};

}  // namespace arena
