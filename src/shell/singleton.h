#pragma once
// Singleton<T>: the base of an application-wide manager component of type T. The first T created
// is the instance; a later one destroys its own object as it is created. Asking for the instance
// before any T exists makes one on a new object named after the type.

#include <string>

#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"

namespace arena {

template <typename T>
class Singleton : public SceneComponent {
public:
    /// The recorded instance, else the first T of the scene, else a new one.
    static T* Instance() { return slot.FindOrCreate(std::string(T::StaticType().name).c_str()); }
    /// The recorded instance without searching or creating; null when there is none.
    static T* Existing() { return slot.Get(); }

protected:
    /// Records this component, or destroys its object when another instance is recorded; the
    /// recorded one (this) then initialises.
    void OnCreate() override {
        (void)resetRegistered;  // instantiates the registration with the first manager of T
        T* self = static_cast<T*>(this);
        if (slot.Get() != self && !slot.Claim(self)) return;
        InitializeManager();
    }
    virtual void InitializeManager() = 0;

private:
    static inline SingletonSlot<T> slot;
    [[maybe_unused]] static inline const bool resetRegistered = StaticResets::Add([] { slot.Reset(); });
};

}  // namespace arena
