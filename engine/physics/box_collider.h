#pragma once
// An oriented box centred on Center(), turning with the object.

#include "engine/physics/collider.h"

namespace arena {

class BoxCollider : public Collider {
    ARENA_OBJECT(BoxCollider, Collider)
public:
    /// Full edge lengths along the object's local axes, before scale.
    Vector3 Size() const { return size; }
    void SetSize(Vector3 s);
    ColliderShape Shape() const override;

    static void Describe(Fields<BoxCollider>& f);

private:
    Vector3 size = Vector3::One();
};

}  // namespace arena
