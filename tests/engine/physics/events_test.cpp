/*
 * Drives a small physics scene step by step and checks which trigger and contact events each
 * object records, and in what order. A test places boxes and balls, advances with Step, then reads
 * the log of the recorder that Rec returns for an object, often folded by Runs. Several tests
 * change the scene between steps or from inside a callback, through the recorder's "then" hook, to
 * pin down whether an exit comes at once or during the next step. Clearing a log just before or
 * after such a change is what separates the two cases, so the order of those lines matters.
 */
#include "tests/engine/physics/physics_fixture.h"

namespace arena::testing {
namespace {

using Names = std::vector<std::string>;

class EventsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // With no gravity a ball placed inside a zone stays there unless something pushes it, so
        // event counts depend only on the steps taken. The two tests that need falling put the
        // default gravity back themselves.
        Physics::SetGravity({});
    }
    /// A static trigger volume at the origin, 2 units wide.
    SceneObject* Zone(std::string name = "Zone") {
        SceneObject* z = Box(std::move(name), {0, 0, 0}, {2, 2, 2}, true);
        // Called for its effect alone, since the returned recorder is dropped: the zone has to be
        // recording before the first step or its enter event would be missed.
        Rec(z);
        return z;
    }
    /// Collapses runs of the same entry: "TriggerStay Ball x5".
    static Names Runs(const PhysicsRecorder& r) {
        // Compares each name with the previous one and writes a run out when the name changes. A
        // run of one gets no suffix, so Enter, Stay, Stay gives "TriggerEnter Ball", "TriggerStay
        // Ball x2". Only neighbours are merged, so a second enter after an exit stays visible.
        Names out;
        int run = 0;
        std::string last;
        auto flush = [&] {
            // The zero check covers the first name, when no run has been gathered yet, and an
            // empty log, which gives an empty list.
            if (run) out.push_back(run > 1 ? last + " x" + std::to_string(run) : last);
        };
        for (const auto& n : r.Names()) {
            if (n == last) {
                ++run;
                continue;
            }
            flush();
            last = n;
            run = 1;
        }
        // The loop writes a run only when a different name follows, so the last run has to be
        // written here.
        flush();
        return out;
    }
};

TEST_F(EventsTest, TriggerRaisesEnterStayExitOnBothSides) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {-3, 0, 0});
    Body(ball).SetVelocity({5, 0, 0});  // 0.1 per step: crosses 3 units of overlap in ~30 steps
    // The ball first touches the zone at x = -1.5, about 15 steps in, and leaves at x = 1.5, about
    // 45 steps in. Seventy steps leave room for the exit without relying on the exact step.
    Step(70);
    const Names zoneRuns = Runs(Rec(zone));
    ASSERT_EQ(zoneRuns.size(), 3u) << ::testing::PrintToString(zoneRuns);
    EXPECT_EQ(zoneRuns[0], "TriggerEnter Ball");
    // Finding the text at position 0 makes this a prefix test, so the exact number of stay steps
    // is left open. The " x" still demands at least two in a row.
    EXPECT_EQ(zoneRuns[1].rfind("TriggerStay Ball x", 0), 0u);
    EXPECT_EQ(zoneRuns[2], "TriggerExit Ball");
    const Names ballRuns = Runs(Rec(ball));
    ASSERT_EQ(ballRuns.size(), 3u);
    EXPECT_EQ(ballRuns[0], "TriggerEnter Zone");
    EXPECT_EQ(ballRuns[2], "TriggerExit Zone");
    // The number of stays may vary, but both sides must hear the same number.
    EXPECT_EQ(Rec(zone).Count("TriggerStay"), Rec(ball).Count("TriggerStay"));
    EXPECT_GT(Pos(ball).x, 2) << "triggers do not stop bodies";
    EXPECT_EQ(Rec(zone).Count("ContactEnter"), 0);
}

TEST_F(EventsTest, TriggerExitIsRaisedWhenTheOtherSideIsDestroyed) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Step(3);
    // The step that raises the enter raises no stay, so three steps give one enter and two stays.
    EXPECT_EQ(Runs(Rec(zone)), (Names{"TriggerEnter Ball", "TriggerStay Ball x2"}));
    Ref<PhysicsRecorder> ballRec = &Rec(ball);
    Destroy(ball);
    // Cleared after Destroy, so the exit expected below must have been raised during the step and
    // not by the Destroy call.
    Rec(zone).log.clear();
    Step();  // destroyed at the end of this frame: its last step raised nothing for it
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
    EXPECT_FALSE(ballRec);
    // Further steps must add nothing: the exit comes once, and no stay follows for a pair that is
    // gone.
    Step(3);
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
}

// The mirror case: here the trigger goes away and the surviving ball must be told.
TEST_F(EventsTest, TriggerExitIsRaisedWhenTheTriggerIsDestroyed) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Step(2);
    Destroy(zone);
    Rec(ball).log.clear();
    Step(3);
    EXPECT_EQ(Rec(ball).Names(), (Names{"TriggerExit Zone"}));
}

TEST_F(EventsTest, DisablingTheColliderRaisesExitAtOnceAndEnablingEntersAgain) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Step(2);
    Rec(zone).log.clear();
    Rec(ball).log.clear();
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    // No step lies between the disabling and this check, so the exit must come from within
    // SetEnabled. Enabling differs: its enter is looked for only after the next step.
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
    EXPECT_EQ(Rec(ball).Names(), (Names{"TriggerExit Zone"})) << "its object is still active";
    Step(3);
    // Still just the exit: a disabled collider raises no stays and no second exit.
    EXPECT_EQ(Rec(zone).log.size(), 1u);
    ball->GetComponent<SphereCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(Rec(zone).Names().back(), "TriggerEnter Ball");
}

TEST_F(EventsTest, DeactivatingAnObjectRaisesExitOnlyOnTheOtherSide) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Step(2);
    Rec(ball).log.clear();
    Rec(zone).log.clear();
    ball->SetActive(false);
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
    EXPECT_TRUE(Rec(ball).log.empty()) << "an inactive object hears nothing";
    Step(2);
    ball->SetActive(true);
    Step(2);
    // The two steps while inactive leave no trace. After reactivation the pair starts afresh, with
    // an enter on the first step and a single stay on the second.
    EXPECT_EQ(Runs(Rec(zone)), (Names{"TriggerExit Ball", "TriggerEnter Ball", "TriggerStay Ball"}));
}

TEST_F(EventsTest, OnlyEnabledComponentsHearCallbacks) {
    SceneObject* zone = Zone();
    // A second recorder on the same object, so one enabled and one disabled listener face the same
    // events and only the enabled flag can explain the difference.
    auto* quiet = zone->AddComponent<PhysicsRecorder>();
    quiet->SetEnabled(false);
    Ball("Ball", {0, 0, 0});
    Step(3);
    EXPECT_TRUE(quiet->log.empty());
    EXPECT_FALSE(Rec(zone).log.empty());
}

TEST_F(EventsTest, CallbackMayDestroyTheOtherObject) {
    SceneObject* zone = Zone("Pickup");
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    // Stays in the zone after the first ball is gone, to show that destroying one object in a
    // callback does not stop events for the others.
    Ball("Other", {0.5f, 0, 0});
    Rec(zone).then = [&](const PhysicsRecorder::Entry& e, Collider& other) {
        if (e.what == "TriggerEnter" && e.other == "Ball") Destroy(&other.Object());
    };
    // Becomes false once the object is destroyed, which a raw pointer could not show.
    Ref<SceneObject> taken = ball;
    Step();
    EXPECT_FALSE(taken) << "destroyed at the end of the frame";
    Step(3);
    Names names = Rec(zone).Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "TriggerEnter Ball"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "TriggerExit Ball"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "TriggerStay Ball"), 0) << "nothing after destroy";
    EXPECT_EQ(names.back(), "TriggerStay Other");
}

TEST_F(EventsTest, CallbackMayDestroyItsOwnObject) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Rec(ball).then = [&](const PhysicsRecorder::Entry&, Collider&) { Destroy(ball); };
    Step(3);
    // The ball's callback fires on its first event, so it is gone after one step: the zone hears
    // an enter and an exit with no stay between them.
    EXPECT_EQ(Runs(Rec(zone)), (Names{"TriggerEnter Ball", "TriggerExit Ball"}));
}

TEST_F(EventsTest, CallbackMayDeactivateTheOtherSideMidStep) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    // The ball (created later) hears its enter second: the zone deactivates it first, so the
    // ball never hears the pair, and the zone hears the exit after the step's callbacks.
    Rec(zone).then = [&](const PhysicsRecorder::Entry& e, Collider&) {
        if (e.what == "TriggerEnter") ball->SetActive(false);
    };
    Step(2);
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerEnter Ball", "TriggerExit Ball"}));
    EXPECT_TRUE(Rec(ball).log.empty());
}

TEST_F(EventsTest, CallbackMaySpawnAndDisable) {
    SceneObject* zone = Zone();
    Ball("Ball", {0, 0, 0});
    int spawned = 0;
    Rec(zone).then = [&](const PhysicsRecorder::Entry& e, Collider& other) {
        // The spawned ball also enters the zone, so without the counter its own enter would spawn
        // and disable again on every new arrival.
        if (e.what != "TriggerEnter" || spawned > 0) return;
        ++spawned;
        Ball("Spawned", {0.2f, 0, 0});
        other.SetEnabled(false);
    };
    Step(3);
    Names names = Rec(zone).Names();
    EXPECT_EQ(names[0], "TriggerEnter Ball");
    EXPECT_EQ(names[1], "TriggerExit Ball");
    // The newcomer's enter must follow the exit caused by disabling the first ball, although it
    // was created before that call.
    EXPECT_EQ(names[2], "TriggerEnter Spawned");
}

TEST_F(EventsTest, CallbackMaySwitchBodiesAndCloneTemplates) {
    Physics::SetGravity(Physics::kDefaultGravity);
    Floor();
    SceneObject* tpl = world().CreateTemplate("Crate");
    tpl->AddComponent<BoxCollider>();
    tpl->AddComponent<Rigidbody>();
    SceneObject* ball = Ball("Ball", {0, 3, 0});
    std::vector<Ref<SceneObject>> crates;
    Rec(ball).then = [&](const PhysicsRecorder::Entry& e, Collider&) {
        if (e.what != "ContactEnter") return;
        // Switching the body off ends the fall at the first contact, so one landing gives one
        // crate. The collider stays and no longer has an attached body.
        Body(ball).SetEnabled(false);  // it becomes a static collider where it landed
        crates.push_back(world().Clone(*tpl, {5, 3, 0}, Quaternion::Identity()));
    };
    Step(100);
    ASSERT_EQ(crates.size(), 1u);
    EXPECT_FALSE(Body(ball).IsInPhysicsWorld());
    EXPECT_EQ(ball->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
    EXPECT_NEAR(Pos(ball).y, 0.45f, 0.1f) << "stopped where it landed (a little sunk in)";
    EXPECT_NEAR(Pos(crates[0].Get()).y, 0.5f, 0.03f) << "the crate spawned in the callback fell and landed";
    Body(ball).SetEnabled(true);
    // Moved before the next step, so the re-enabled body does not touch the floor at its old place
    // first. The following steps then hold a fresh fall and a second landing, which the callback
    // answers with another crate.
    ball->GetTransform().SetPosition({0, 3, 0});
    Step(100);
    EXPECT_NEAR(Pos(ball).y, 0.45f, 0.1f);
    EXPECT_EQ(crates.size(), 2u) << "landing again spawned another";
}

TEST_F(EventsTest, ContactExitIsRaisedWhenBodiesPart) {
    SceneObject* a = Ball("A", {0, 0, 0});
    SceneObject* b = Ball("B", {1.5f, 0, 0});
    Body(a).SetVelocity({2, 0, 0});
    // The surfaces start 0.5 apart and A covers 0.04 per step, so they meet after about 13 steps
    // and the rest is time to part.
    Step(40);
    const Names runs = Runs(Rec(b));
    // Two entries are enough, because the balls may part so soon that no stay is raised between
    // enter and exit.
    ASSERT_GE(runs.size(), 2u) << ::testing::PrintToString(runs);
    EXPECT_EQ(runs.front(), "ContactEnter A");
    EXPECT_EQ(runs.back(), "ContactExit A");
    EXPECT_GT(Body(b).Velocity().x, 0.5f) << "the hit pushed it";
    // Each side records the impulse as it acts on itself, so the two signs are opposite for the
    // same hit.
    EXPECT_GT(Rec(b).log.front().impulse.x, 0) << "b was pushed along +x";
    EXPECT_LT(Rec(a).log.front().impulse.x, 0) << "a was pushed back";
}

TEST_F(EventsTest, IgnoredLayerPairsProduceNothing) {
    constexpr int kCharacters = 8;
    Physics::IgnoreLayerCollision(kCharacters, kCharacters);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kCharacters, kCharacters));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kCharacters, 0));
    SceneObject* a = Ball("A", {0, 0, 0});
    SceneObject* b = Ball("B", {0.5f, 0, 0});
    SceneObject* zone = Zone();
    // Layers are set before the first step, so the overlapping A, B and zone never form a pair
    // under the default layer.
    a->SetLayer(kCharacters);
    b->SetLayer(kCharacters);
    zone->SetLayer(kCharacters);
    SceneObject* c = Ball("C", {-0.5f, 0, 0});  // default layer: meets everyone
    Step(5);
    for (SceneObject* o : {a, b}) {
        // The leading space ties the match to the other object's name; a bare "C" would also be
        // found in "ContactEnter".
        for (const auto& n : Rec(o).Names()) EXPECT_TRUE(n.find(" C") != std::string::npos) << n;
    }
    EXPECT_EQ(Rec(zone).Names().front(), "TriggerEnter C");
    for (const auto& n : Rec(zone).Names()) EXPECT_EQ(n.find(" A"), std::string::npos) << n;
    EXPECT_GT(Rec(c).log.size(), 0u);
    // A overlaps B but is not pushed by it. C does push A, which is why the tolerance is wide.
    EXPECT_NEAR(Pos(a).x, 0, 0.6f);
}

TEST_F(EventsTest, IgnoredLayersFallThroughEachOther) {
    Physics::SetGravity(Physics::kDefaultGravity);
    SceneObject* floor = Floor();
    floor->SetLayer(3);
    SceneObject* ball = Ball("Ball", {0, 2, 0});
    ball->SetLayer(4);
    Physics::IgnoreLayerCollision(3, 4);
    Step(50);
    EXPECT_LT(Pos(ball).y, -1);
    EXPECT_TRUE(Rec(ball).log.empty());
}

TEST_F(EventsTest, IgnoringALayerPairAtRunTimeEndsItsPairs) {
    SceneObject* zone = Zone();
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    ball->SetLayer(5);
    Step(2);
    Physics::IgnoreLayerCollision(0, 5);
    // Cleared after the pair is ignored, so the exit must come from a later step, unlike disabling
    // a collider, which raises it at once.
    Rec(zone).log.clear();
    Step(3);
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
    Physics::IgnoreLayerCollision(0, 5, false);
    Step();
    EXPECT_EQ(Rec(zone).Names().back(), "TriggerEnter Ball");
    // Moving an object to another layer takes effect at the next step too.
    Physics::IgnoreLayerCollision(0, 6);
    ball->SetLayer(6);
    Rec(zone).log.clear();
    Step(2);
    EXPECT_EQ(Rec(zone).Names(), (Names{"TriggerExit Ball"}));
}

// The zone has no body and is moved only through its transform, yet the next step must notice the
// new overlap with a ball that is itself at rest.
TEST_F(EventsTest, StaticTriggerMovedByGameCodeFindsBodies) {
    SceneObject* zone = Box("Zone", {10, 0, 0}, {1, 1, 1}, true);
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    Step(2);
    EXPECT_TRUE(Rec(ball).log.empty());
    zone->GetTransform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(Rec(ball).Names(), (Names{"TriggerEnter Zone"}));
}

TEST_F(EventsTest, StaticCollidersDoNotMeetEachOther) {
    SceneObject* zone = Zone();
    // The wall covers x from 0 to 1, inside the zone, so the silence comes from both being static
    // and not from a lack of overlap.
    Box("Wall", {0.5f, 0, 0}, {1, 1, 1});
    Step(3);
    EXPECT_TRUE(Rec(zone).log.empty());
}

TEST_F(EventsTest, KinematicTriggerMeetsStaticColliders) {
    SceneObject* trap = Box("Trap", {5, 0, 0}, {1, 1, 1}, true);
    // The kinematic body is what makes the difference from the static pair above: with it, a
    // trigger does meet a static collider.
    trap->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Rec(trap);
    Box("Wall", {0, 0, 0}, {1, 1, 1});
    Step();
    // The trap now covers x from 0 to 1 and the wall -0.5 to 0.5, so they overlap by half a unit.
    trap->GetTransform().SetPosition({0.5f, 0, 0});
    Step(2);
    EXPECT_EQ(Runs(Rec(trap)), (Names{"TriggerEnter Wall", "TriggerStay Wall"}));
}

TEST_F(EventsTest, TriggerOnASolidBodyReportsSeparately) {
    // A character with a solid capsule and a pickup-range trigger sphere on one body.
    SceneObject* ch = Character("Hero", {0, 0, 0});
    auto* range = ch->AddComponent<SphereCollider>();
    range->SetRadius(3);
    range->SetIsTrigger(true);
    // Within the range sphere's radius of 3 but clear of the solid capsule, so the log must hold
    // trigger events and no contact.
    SceneObject* coin = Box("Coin", {2, 0, 0}, {0.2f, 0.2f, 0.2f});
    Step(2);
    EXPECT_EQ(Runs(Rec(ch)), (Names{"TriggerEnter Coin", "TriggerStay Coin"}));
    EXPECT_NEAR(Pos(ch).x, 0, 1e-3f) << "the trigger pushes nothing";
    // The coin is now 8 units away, beyond the radius of 3, so the pair ends without the coin
    // having moved.
    ch->GetTransform().SetPosition({10, 0, 0});
    Step(2);
    EXPECT_EQ(Rec(ch).Names().back(), "TriggerExit Coin");
    EXPECT_EQ(range->AttachedRigidbody(), &Body(ch));
    (void)coin;
}

TEST_F(EventsTest, MakingAColliderATriggerRestartsItsPairs) {
    SceneObject* a = Ball("A", {0, 0, 0});
    SceneObject* b = Ball("B", {0.9f, 0, 0});
    // B stays put while the 0.1 overlap is being resolved, so only A can be pushed.
    Body(b).SetIsKinematic(true);
    Step(2);
    EXPECT_EQ(Rec(a).Names().front(), "ContactEnter B");
    a->GetComponent<SphereCollider>()->SetIsTrigger(true);
    // Changing the kind of collider ends the contact inside the call, before any step. The same
    // pair then begins again as a trigger pair on the next step.
    EXPECT_EQ(Rec(a).Names().back(), "ContactExit B");
    Step();
    EXPECT_EQ(Rec(a).Names().back(), "TriggerEnter B");
}

}  // namespace
}  // namespace arena::testing
