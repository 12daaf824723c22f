#include "engine/render/directional_light.h"

#include "engine/render/render_registry.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void DirectionalLight::Describe(Fields<DirectionalLight>& f) {
    f("color", &DirectionalLight::color)("intensity", &DirectionalLight::intensity);
}

ARENA_REGISTER(DirectionalLight)

Vector3 DirectionalLight::Direction() const {
    return GetTransform().Forward().Normalized();
}

void DirectionalLight::OnEnable() {
    RenderRegistry::Add(this);
}

void DirectionalLight::OnDisable() {
    RenderRegistry::Remove(this);
}

}  // namespace arena
