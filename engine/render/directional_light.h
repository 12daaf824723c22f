#pragma once
// DirectionalLight: light from far away (the sun); it shines along its object's forward axis.

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

class DirectionalLight : public SceneComponent {
    ARENA_OBJECT(DirectionalLight, SceneComponent)
public:
    Color color = Color::White();
    float intensity = 1;  ///< multiplier of `color`, 0 and up

    /// Unit direction the light travels (the transform's forward).
    Vector3 Direction() const;

    static void Describe(Fields<DirectionalLight>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace arena
