#pragma once
// A capsule (a cylinder with hemispherical caps) centred on Center(), upright (along local Y) by
// default, as characters use it.

#include "engine/physics/collider.h"

namespace arena {

class CapsuleCollider : public Collider {
    ARENA_OBJECT(CapsuleCollider, Collider)
public:
    float Radius() const { return radius; }
    void SetRadius(float r);
    /// Total length along the axis, caps included; never less than twice the radius in effect.
    float Height() const { return height; }
    void SetHeight(float h);
    /// 0 = X, 1 = Y (upright), 2 = Z.
    int Direction() const { return direction; }
    void SetDirection(int axis);
    ColliderShape Shape() const override;

    static void Describe(Fields<CapsuleCollider>& f);

private:
    float radius = 0.5f;  ///< world units before scale
    float height = 2;     ///< world units before scale
    int direction = 1;    ///< axis index, 0-2
};

}  // namespace arena
