/*
 * Forwards each call to the matching protected hook, which it may reach because SceneComponent
 * names it a friend. The hooks are virtual, so a component's own override runs. Enabled and active
 * state are not checked here.
 */
#pragma once
// Lets engine modules (physics, networking) call the protected hooks of components.

#include "engine/scene/scene_component.h"

namespace arena {

struct HookCaller {
    static void TriggerEnter(SceneComponent& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerStay(SceneComponent& c, Collider& other) { c.OnTriggerStay(other); }
    static void TriggerExit(SceneComponent& c, Collider& other) { c.OnTriggerExit(other); }
    static void ContactEnter(SceneComponent& c, const Contact& contact) { c.OnContactEnter(contact); }
    static void ContactStay(SceneComponent& c, const Contact& contact) { c.OnContactStay(contact); }
    static void ContactExit(SceneComponent& c, const Contact& contact) { c.OnContactExit(contact); }
};

}  // namespace arena
