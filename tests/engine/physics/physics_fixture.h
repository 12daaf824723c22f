#pragma once
// A clean world and physics world on the manual clock, a recorder of physics callbacks, and
// builders for the usual bodies.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/engine/base/printers.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

/// Logs every physics callback of its object as "TriggerEnter other", "ContactStay other", ...
class PhysicsRecorder : public SceneComponent {
    ARENA_OBJECT(PhysicsRecorder, SceneComponent)
public:
    struct Entry {
        std::string what;   ///< "TriggerEnter", "ContactExit", ...
        std::string other;  ///< the other collider's object name
        Vector3 impulse;    ///< contacts only
        int pointCount = 0;
        Contact contact;  ///< contacts only; pointers are not valid after the call
    };
    std::vector<Entry> log;
    /// Runs after logging, inside the callback.
    std::function<void(const Entry&, Collider& other)> then;

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : log) out.push_back(e.what + " " + e.other);
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : log) n += e.what == what;
        return n;
    }

protected:
    void OnTriggerEnter(Collider& o) override { Add("TriggerEnter", o, nullptr); }
    void OnTriggerStay(Collider& o) override { Add("TriggerStay", o, nullptr); }
    void OnTriggerExit(Collider& o) override { Add("TriggerExit", o, nullptr); }
    void OnContactEnter(const Contact& c) override { Add("ContactEnter", *c.collider, &c); }
    void OnContactStay(const Contact& c) override { Add("ContactStay", *c.collider, &c); }
    void OnContactExit(const Contact& c) override { Add("ContactExit", *c.collider, &c); }

private:
    void Add(const char* what, Collider& other, const Contact* c) {
        Entry e{what, other.Object().Name(), c ? c->impulse : Vector3{}, c ? c->pointCount : 0,
                c ? *c : Contact{}};
        log.push_back(e);
        if (then) then(e, other);
    }
};

class PhysicsTest : public EngineTest {
protected:
    World& world() { return World::Get(); }
    /// Frames of one fixed step each.
    static void Step(int frames = 1) { FrameLoop::StepFrames(frames, Time::kFixedDeltaTime); }

    /// A static box whose top face is at y = 0.
    static SceneObject* Floor(std::string name = "Floor", Vector3 size = {40, 1, 40}) {
        SceneObject* o = SceneObject::Create(std::move(name));
        o->GetTransform().SetPosition({0, -size.y / 2, 0});
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    static SceneObject* Box(std::string name, Vector3 position, Vector3 size, bool trigger = false) {
        SceneObject* o = SceneObject::Create(std::move(name));
        o->GetTransform().SetPosition(position);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return o;
    }
    /// A dynamic sphere with a recorder.
    static SceneObject* Ball(std::string name, Vector3 position, float radius = 0.5f, float mass = 1) {
        SceneObject* o = SceneObject::Create(std::move(name));
        o->GetTransform().SetPosition(position);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        o->AddComponent<Rigidbody>()->SetMass(mass);
        o->AddComponent<PhysicsRecorder>();
        return o;
    }
    /// An upright capsule character (radius 0.5, height 2) with frozen rotation and a recorder.
    static SceneObject* Character(std::string name, Vector3 position) {
        SceneObject* o = SceneObject::Create(std::move(name));
        o->GetTransform().SetPosition(position);
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.5f);
        capsule->SetHeight(2);
        capsule->SetCenter({0, 1, 0});
        o->AddComponent<Rigidbody>()->SetFreezeRotation(true, true, true);
        o->AddComponent<PhysicsRecorder>();
        return o;
    }
    static PhysicsRecorder& Rec(SceneObject* o) {
        auto* r = o->GetComponent<PhysicsRecorder>();
        if (!r) r = o->AddComponent<PhysicsRecorder>();
        return *r;
    }
    static Rigidbody& Body(SceneObject* o) { return *o->GetComponent<Rigidbody>(); }
    static Vector3 Pos(SceneObject* o) { return o->GetTransform().Position(); }
};

}  // namespace arena::testing
