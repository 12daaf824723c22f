#pragma once
// A sphere centred on Center(); the largest axis of the transform's scale scales its radius.

#include "engine/physics/collider.h"

namespace arena {

class SphereCollider : public Collider {
    ARENA_OBJECT(SphereCollider, Collider)
public:
    float Radius() const { return radius; }
    void SetRadius(float r);
    ColliderShape Shape() const override;

    static void Describe(Fields<SphereCollider>& f);

private:
    float radius = 0.5f;  ///< world units before scale
};

}  // namespace arena
