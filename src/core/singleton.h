#pragma once
// The once-per-process (or once-per-scene) manager rule: the first instance wins, a later one
// destroys its own object when it is created.

#include "engine/scene/world.h"
#include "src/core/static_reset.h"

namespace arena {

/// One recorded instance of T, held as a Ref so a destroyed manager reads as absent.
template <typename T>
class SingletonSlot {
public:
    /// Called from the component's OnCreate. Returns false (and destroys `self`'s object) when
    /// another live instance is already recorded.
    bool Claim(T* self) {
        T* current = instance.Get();
        if (current && current != self) {
            World::Get().Destroy(&self->Object());
            return false;
        }
        instance.Reset(self);
        return true;
    }
    T* Get() const { return instance.Get(); }
    /// The recorded instance, else the first one in the scene (recorded), else null.
    T* Find() {
        if (!instance) instance.Reset(World::Get().FindFirstOfType<T>());
        return instance.Get();
    }
    /// The recorded instance, else the first in the scene, else a new object named `name` with a T.
    T* FindOrCreate(const char* name) {
        if (T* t = Find()) return t;
        T* made = SceneObject::Create(name)->AddComponent<T>();
        instance.Reset(made);
        return made;
    }
    void Reset() { instance.Reset(); }

private:
    Ref<T> instance;
};

}  // namespace arena
