#pragma once
// TestInputScript: a diagnostic that switches the input manager to the on-screen controls (on any
// device) and logs what the "Jump" button and the two movement axes do each frame.

#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

class TestInputScript : public SceneComponent {
    ARENA_OBJECT(TestInputScript, SceneComponent)
public:
    static void Describe(Fields<TestInputScript>&) {}

protected:
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace arena
