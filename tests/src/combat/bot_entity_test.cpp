// BotEntity: the server's decision step (freeze without players, respawn, wander, fight, weapon
// choice, arrival, turning), the stat bonus at every spawn and the wall rule. One frame of 0.02 s
// on the manual clock is one physics step, so one decision step.

#include <cmath>
#include <optional>
#include <string>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/transform.h"
#include "src/combat/bot_entity.h"
#include "src/data/weapon_data.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

constexpr float kStep = 0.02f;
const Vector3 kBotHome{40, 0, 0};  ///< far from the host's own player at the origin

// Gravity is off, so a body placed in the air stays there and a vertical velocity set by a test is
// not changed by falling. The radius of 0.4 enters the reach sums further down: a search of radius
// 2 touches a body whose centre is up to 2.4 away.
void AddBody(SceneObject& object) {
    object.AddComponent<Rigidbody>()->SetUseGravity(false);
    object.AddComponent<SphereCollider>()->SetRadius(0.4f);
}

// The ids stand in for the weapon in the tests: the rifle gets 3 and 5, the pistol 7, so the
// action id a bot takes tells which weapon it attacked with.
AttackAnimation Animation(int32_t actionId) {
    AttackAnimation a;
    a.actionId = actionId;
    a.animationDuration = 0.5f;
    a.launchDuration = 0.2f;
    return a;
}

// Degrees from +z toward +x, the yaw that Quaternion::Euler takes: a forward of (0, 0, 1) gives 0
// and (1, 0, 0) gives 90. The result wraps at 180, so compare headings well away from that edge.
float Heading(const Transform& t) {
    const Vector3 f = t.Forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

// Each test runs on a live host with one connected player, because bots freeze without one. Tests
// with several cases move `home` before each spawn, which keeps the bots and enemies of one case
// out of the next one's reach.
class BotTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The shared character template needs a collider too: enemies are found by a sphere query
        // over colliders, so a character without one would never be seen.
        AddBody(*characterTemplate);
        botTemplate = World::Get().CreateTemplate("Bot");
        botTemplate->AddComponent<NetIdentity>();
        AddBody(*botTemplate);
        botTemplate->AddComponent<BotEntity>();

        // Equip positions 0 and 1 decide the slots: after a spawn with "Rifle|Pistol" the rifle is
        // in slot 0 and the pistol in slot 1. The last two numbers are the full clip and reserve,
        // the same ones that SpawnBot writes back.
        rifle = Weapon("Rifle", 0, 30, 90);
        rifle->attackAnimations = {Animation(3), Animation(5)};
        pistol = Weapon("Pistol", 1, 12, 48);
        pistol->attackAnimations = {Animation(7)};
        MakeCatalog([&](GameInstance& g) {
            g.primaryWeapons = {rifle};
            g.secondaryWeapons = {pistol};
        });
        MakeGameplay();
        host = MakeNet("Host");
        host->RegisterTemplate(TemplateRef<SceneObject>(botTemplate, "Bot"));
        host->networkPort = 0;
        ASSERT_TRUE(host->StartHost());
        // Starting the host does not yet mean that its player has joined. Without this wait the
        // first decision steps could run with no player, and a bot that should fight would stand
        // frozen.
        ASSERT_TRUE(StepUntil([&] { return host->PlayerCount() == 1; })) << "the host got no player";
    }

    /// A bot on the server at `home`, alive, holding the rifle with full ammunition.
    BotEntity* SpawnBot(const std::function<void(BotEntity&)>& configure = {}) {
        SceneObject* object = World::Get().Clone(*botTemplate);
        object->GetTransform().SetPosition(home);
        auto* bot = object->GetComponent<BotEntity>();
        bot->selectWeapons = "Rifle|Pistol";
        // Runs before the spawn, so that settings read at server start, such as the skill and the
        // stat bonus, are already in place. Settings that the spawn itself overwrites, such as
        // ammunition and hit points, have to be changed on the returned bot instead.
        if (configure) configure(*bot);
        EXPECT_TRUE(host->Spawn(object));
        object->GetTransform().SetPosition(home);  // the spawn position is the rule's business
        bot->SetSelectWeaponIndex(0);
        SetAmmo(*bot, 0, 30, 90);
        SetAmmo(*bot, 1, 12, 48);
        // This has to follow the spawn, since hit points can be set only on a server. It fills up
        // to the total as it stands now, with the current weapon and any start bonus counted in.
        bot->SetHp(bot->TotalHp());
        // Physics queries use the poses the physics world last took over. Without this, a
        // FindEnemy call made before the first step would miss the bodies just placed.
        Physics::SyncTransforms();
        return bot;
    }
    static void SetAmmo(BotEntity& bot, int32_t slot, int32_t clip, int32_t reserve) {
        // The slot is copied, changed and written back whole, so the weapon ids in it stay as they
        // were and the change goes through WriteSlot like other slot writes.
        EquippedWeapon copy = bot.equippedWeapons[static_cast<size_t>(slot)];
        copy.currentAmmo = clip;
        copy.currentReserveAmmo = reserve;
        bot.WriteSlot(slot, copy);
    }
    /// A living character that no client owns, `offset` from `home`.
    CharacterEntity* SpawnEnemy(Vector3 offset) {
        CharacterEntity* enemy = SpawnCharacter(*host);
        enemy->GetTransform().SetPosition(home + offset);
        enemy->SetHp(100);
        Physics::SyncTransforms();
        return enemy;
    }
    static void Step(int n = 1) { FrameLoop::StepFrames(n, kStep); }

    Vector3 home = kBotHome;  ///< where the next bot spawns
    SceneObject* botTemplate = nullptr;
    WeaponData* rifle = nullptr;
    WeaponData* pistol = nullptr;
    NetManager* host = nullptr;
};

TEST_F(BotTest, WithoutAConnectedPlayerStandsStillAndHoldsFire) {
    BotEntity* bot = SpawnBot();
    // Both bots spawn at `home`. This first step proves that they do attack when a player is
    // connected, without which the later checks for -1 would show nothing about the freeze.
    BotEntity* other = SpawnBot();  // touching: each is the other's enemy
    Step();
    ASSERT_GE(bot->attackingActionId.Get(), 0) << "with a player connected the bots fight";

    host->StopClient();
    ASSERT_TRUE(StepUntil([&] { return host->PlayerCount() == 0; }));
    // Each axis gets a speed, to tell the two rules apart: x and z must be cleared by the freeze
    // while the downward y must survive it.
    bot->TempRigidbody()->SetVelocity({3, -2, 4});
    const Vector3 before = bot->TargetPosition();
    Step(int(3 / kStep));  // past the wander timer
    EXPECT_EQ(bot->attackingActionId.Get(), -1);
    EXPECT_EQ(other->attackingActionId.Get(), -1);
    const Vector3 v = bot->TempRigidbody()->Velocity();
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.z, 0);
    EXPECT_LT(v.y, 0) << "falling is kept";
    EXPECT_EQ(bot->TargetPosition(), before) << "no new wander target while frozen";
}

TEST_F(BotTest, WanderTargetIsDrawnXThenZAroundTheBotAtHeightZero) {
    // The expected offsets come from replaying the generator: the same seed gives the same two
    // draws. They are separate statements because their order matters, x first and then z;
    // swapping them, or drawing anything between them, changes the expected target.
    Random::Seed(11);
    const float dx = Random::Range(-5.0f, 5.0f);
    const float dz = Random::Range(-5.0f, 5.0f);
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.randomMoveDistance = 5; });
    bot->GetTransform().SetPosition(kBotHome + Vector3{0, 3, 0});
    // Seeded again right before the step, so that numbers drawn during the spawn do not shift the
    // sequence. The bot was raised to height 3 so that a target height of 0 cannot be its own
    // height copied.
    Random::Seed(11);
    Step();  // the start back-dates the timer, so the first step draws
    const Vector3 target = bot->TargetPosition();
    EXPECT_NEAR(target.x, kBotHome.x + dx, 1e-4f);
    EXPECT_NEAR(target.z, kBotHome.z + dz, 1e-4f);
    EXPECT_EQ(target.y, 0);
}

TEST_F(BotTest, NewWanderTargetWhenTheTimerRunsOut) {
    // The bot floats above height 0, so it never arrives and only the timer changes its target.
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.updateMovementDuration = 1; });
    bot->GetTransform().SetPosition(kBotHome + Vector3{0, 5, 0});
    Step();
    const Vector3 first = bot->TargetPosition();
    // With a timer of 1 s, 25 steps reach 0.5 s after the first draw, when the target must still
    // stand. The 30 steps that follow bring it to 1.1 s, past the timer.
    Step(int(0.5f / kStep));
    EXPECT_EQ(bot->TargetPosition(), first) << "the timer has not run out";
    Step(int(0.6f / kStep));
    EXPECT_NE(bot->TargetPosition(), first) << "the timer ran out";
}

TEST_F(BotTest, TouchingAWallPicksANewTargetBeforeTheTimer) {
    // The untagged box is the control: it is touched in the same way but must not change the
    // target, so it is the tag that counts and not the contact. The timer of 100 s cannot run out
    // meanwhile.
    for (const char* tag : {"Wall", "Untagged"}) {
        SCOPED_TRACE(tag);
        home = home + Vector3{0, 0, 10};
        BotEntity* bot = SpawnBot([](BotEntity& b) { b.updateMovementDuration = 100; });
        bot->GetTransform().SetPosition(home + Vector3{0, 5, 0});
        Step();
        const Vector3 first = bot->TargetPosition();
        SceneObject* wall = SceneObject::Create("wall");
        wall->SetTag(tag);
        wall->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        // The box is 1 wide, so its near face lies 0.85 - 0.5 = 0.35 from the bot's centre. That
        // is inside the bot's radius of 0.4, and the two overlap by 0.05 from the start.
        wall->GetTransform().SetPosition(bot->GetTransform().Position() + Vector3{0.85f, 0, 0});
        // More than one step is needed, because the decision step runs before the physics step of
        // the same frame: a contact found in one frame can be acted on in the next at the
        // earliest.
        Step(3);
        if (std::string(tag) == "Wall")
            EXPECT_NE(bot->TargetPosition(), first);
        else
            EXPECT_EQ(bot->TargetPosition(), first);
    }
}

TEST_F(BotTest, WeaponStepByCharacteristicAndAmmunition) {
    // Each row is one decision step from a fresh bot. The reserve matters as well as the clip: 10
    // rounds with reserve 0 moves on to the pistol without a shot, while 0 rounds with reserve 90
    // stays on the rifle and reloads. An unlimited weapon attacks with reserve 0.
    struct Case {
        const char* what;
        BotEntity::Characteristic characteristic;
        bool enemy;
        int32_t clip, reserve;     ///< of the rifle in slot 0
        bool pistolInSlot;         ///< slot 1 holds the pistol, else it is emptied
        bool fires;                ///< attackingActionId becomes one of the rifle's
        int32_t weaponIndexAfter;  ///< selectWeaponIndex after the step
        bool unlimited = false;    ///< the rifle is an unlimited (melee-like) weapon
    };
    const Case cases[] = {
        {"enemy in range: fires", BotEntity::Characteristic::Normal, true, 30, 90, true, true, 0},
        {"no enemy: holds fire", BotEntity::Characteristic::Normal, false, 30, 90, true, false, 0},
        {"never attacks", BotEntity::Characteristic::NoneAttack, true, 30, 90, true, false, 0},
        {"clip but no reserve: next slot", BotEntity::Characteristic::Normal, true, 10, 0, true, false, 1},
        {"no reserve, next slot empty: keeps it", BotEntity::Characteristic::Normal, true, 10, 0, false,
         false, 0},
        {"empty clip with reserve: reloads, no shot", BotEntity::Characteristic::Normal, true, 0, 90, true,
         false, 0},
        {"unlimited weapon without reserve: swings", BotEntity::Characteristic::Normal, true, 1, 0, true, true, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The weapon record is shared by the whole test, so each case writes the flag, false
        // included. Setting it just for the unlimited row would carry it over to rows added after
        // that one.
        rifle->unlimitAmmo = c.unlimited;
        home = home + Vector3{0, 0, 10};  // out of the last case's reach
        BotEntity* bot = SpawnBot([&](BotEntity& b) { b.characteristic = c.characteristic; });
        SetAmmo(*bot, 0, c.clip, c.reserve);
        if (!c.pistolInSlot) bot->WriteSlot(1, EquippedWeapon::Empty);
        if (c.enemy) SpawnEnemy({1, 0, 0});
        Step();
        const int32_t action = bot->attackingActionId.Get();
        if (c.fires)
            EXPECT_TRUE(action == 3 || action == 5) << action;
        else
            EXPECT_EQ(action, -1);
        EXPECT_EQ(bot->selectWeaponIndex.Get(), c.weaponIndexAfter);
    }
}

TEST_F(BotTest, ReloadsAnEmptyClipBeforeFiringAgain) {
    BotEntity* bot = SpawnBot();
    SetAmmo(*bot, 0, 0, 90);
    SpawnEnemy({1, 0, 0});
    Step();
    EXPECT_TRUE(bot->AttackState().isReloading) << "the reload started";
    EXPECT_EQ(bot->attackingActionId.Get(), -1);
    // The two waits check the order: the clip must first be full at 30, and an attack must follow.
    // The step before them showed that the empty clip alone gave no attack.
    ASSERT_TRUE(StepUntil([&] { return bot->CurrentEquippedWeapon().currentAmmo == 30; }));
    ASSERT_TRUE(StepUntil([&] { return bot->attackingActionId.Get() >= 0; }));
}

TEST_F(BotTest, AnAttackUnderWayIsLeftAloneAndClearedWhenTheEnemyGoes) {
    BotEntity* bot = SpawnBot();
    CharacterEntity* enemy = SpawnEnemy({1, 0, 0});
    Step();
    // 5 is one of the rifle's two ids, set by hand so that the starting point does not depend on
    // the first roll. A bot that chose again while attacking could end up with 3.
    bot->attackingActionId = 5;
    Random::Seed(3);  // a re-roll would have to draw again
    Step();
    EXPECT_EQ(bot->attackingActionId.Get(), 5);

    enemy->SetHp(0);  // the dead are no enemies
    Step();
    EXPECT_EQ(bot->attackingActionId.Get(), -1);
}

TEST_F(BotTest, FindEnemySkipsItselfTheDeadAndTheFar) {
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.detectEnemyDistance = 2; });
    EXPECT_EQ(bot->FindEnemy(), nullptr) << "alone it finds nobody, not itself";
    // At distance 3 the body's surface is 3 - 0.4 = 2.6 away, outside the reach of 2. The dead
    // character at distance 1 is well inside, so it is passed over for its hit points and not for
    // its distance.
    CharacterEntity* far = SpawnEnemy({3, 0, 0});
    CharacterEntity* dead = SpawnEnemy({0, 0, 1});
    dead->SetHp(0);
    Physics::SyncTransforms();
    EXPECT_EQ(bot->FindEnemy(), nullptr);
    CharacterEntity* near = SpawnEnemy({-1.5f, 0, 0});
    EXPECT_EQ(bot->FindEnemy(), near);
    far->GetTransform().SetPosition(kBotHome + Vector3{0.5f, 0, 0});
    Physics::SyncTransforms();
    EXPECT_EQ(bot->FindEnemy(), far) << "the first in query order, not the nearest";
}

TEST_F(BotTest, FindsAnEnemyMovedToAnotherLayer) {
    // The search leaves out layers without characters; a character's layer is never one of them,
    // while the physics world still has it under the old one and once it has the new one.
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.detectEnemyDistance = 2; });
    CharacterEntity* enemy = SpawnEnemy({1, 0, 0});
    ASSERT_EQ(bot->FindEnemy(), enemy);
    enemy->Object().SetLayer(13);
    EXPECT_EQ(bot->FindEnemy(), enemy) << "before the physics world moves it";
    Physics::SyncTransforms();
    EXPECT_EQ(bot->FindEnemy(), enemy) << "after";
    // A second layer change, this time with no sync before the step, so that the bot's own
    // decision meets a character whose new layer the physics world has not taken over yet.
    enemy->Object().SetLayer(14);
    Step();  // the decision step runs before the physics step moves it
    EXPECT_GE(bot->attackingActionId.Get(), 0);
    EXPECT_EQ(bot->FindEnemy(), enemy);
}

/// The rule the search keeps: one sphere query, the first living other character in its order.
CharacterEntity* QueryEnemy(const BotEntity& bot) {
    // This plain version is the yardstick for the two tests below: FindEnemy may reach its answer
    // in another way, but it must return the same character, ties in order included. Keep it
    // simple, and change it only when the rule itself changes.
    for (Collider* c : Physics::OverlapSphere(bot.GetTransform().Position(), bot.detectEnemyDistance)) {
        if (&c->Object() == &bot.Object()) continue;
        // The component is looked up on the collider's own object and not on its parents, so a
        // collider on a child of a character finds no character.
        auto* other = c->Object().GetComponent<CharacterEntity>();
        if (other != nullptr && other != &bot && other->Hp() > 0) return other;
    }
    return nullptr;
}

TEST_F(BotTest, FindEnemyAnswersAsTheSphereQueryDoes) {
    // The bot's reach is 2; the enemies' spheres have radius 0.4, so an enemy touches the reach
    // with its centre up to 2.4 away. Each case makes enemies in order and names the one found.
    struct Case {
        const char* what;
        // Spawns and arranges the enemies of one case, appending them in creation order;
        // `expected` is an index into that list.
        std::function<void(std::vector<CharacterEntity*>&)> make;
        int expected;  ///< index of the enemy found, -1 for none
    };
    using Make = std::function<void(std::vector<CharacterEntity*>&)>;
    // The returned function reads `home` when it is called, not when the table is built. That is
    // what lets the loop below move `home` for each case and still use one table; the offset is
    // captured by value because the argument is gone by then.
    auto at = [this](Vector3 offset) -> Make {
        return [this, offset](std::vector<CharacterEntity*>& e) { e.push_back(SpawnEnemy(offset)); };
    };
    auto then = [](Make a, Make b) -> Make {
        return [a, b](std::vector<CharacterEntity*>& e) { a(e), b(e); };
    };
    // The distances sit close to the limit of 2 + 0.4 = 2.4. A centre at 2.35 has its surface at
    // 1.95 and is found, one at 2.45 has it at 2.05 and is not. Where two are in reach, the one
    // created first wins: 1.9 comes before 0.5.
    const std::vector<Case> cases = {
        {"centre well inside", at({1, 0, 0}), 0},
        {"only its surface inside", at({0, 0, 2.35f}), 0},
        {"surface just clear", at({2.45f, 0, 0}), -1},
        {"above the bot, surface inside", at({0, 2.3f, 0}), 0},
        {"far", at({6, 0, 0}), -1},
        {"creation order, not distance", then(at({0, 0, 1.9f}), at({0.5f, 0, 0})), 0},
        {"an edge enemy made first comes first", then(at({2.35f, 0, 0}), at({0.5f, 0, 0})), 0},
        {"an edge enemy made later does not", then(at({0.5f, 0, 0}), at({0, 0, -2.35f})), 0},
        {"the dead are passed over",
         then(then(at({1, 0, 0}), [](std::vector<CharacterEntity*>& e) { e[0]->SetHp(0); }),
              at({0, 0, 1.5f})),
         1},
        {"hidden (inactive) is not there",
         then(at({1, 0, 0}), [](std::vector<CharacterEntity*>& e) { e[0]->Object().SetActive(false); }), -1},
        {"moved since the step: where the physics world has it",
         then(at({1, 0, 0}),
              [this](std::vector<CharacterEntity*>& e) {
                  // There is no SyncTransforms after this move, and its absence is the case: the
                  // transform is 6 away while the physics world still has the body at 1, so the
                  // enemy must be found.
                  e[0]->GetTransform().SetPosition(home + Vector3{6, 0, 0});
              }),
         0},
        {"moved in since the step: not yet there",
         then(at({6, 0, 0}),
              [this](std::vector<CharacterEntity*>& e) {
                  e[0]->GetTransform().SetPosition(home + Vector3{1, 0, 0});
              }),
         -1},
        {"on another layer",
         then(at({1, 0, 0}),
              [](std::vector<CharacterEntity*>& e) {
                  e[0]->Object().SetLayer(13);
                  Physics::SyncTransforms();
              }),
         0},
        {"a large box far off centre reaching in",
         then(at({3.9f, 0, 0}),
              [](std::vector<CharacterEntity*>& e) {
                  // The centre, 3.9 away, is far beyond the 2.4 that holds for the spheres. A
                  // search that judged by the centre and a fixed radius would miss this enemy;
                  // half the box width, 2.1, brings its face inside the reach.
                  e[0]->Object().AddComponent<BoxCollider>()->SetSize({4.2f, 1, 1});  // reaches in to 1.8
                  Physics::SyncTransforms();
              }),
         0},
        {"a collider on a child is nobody's",
         then(at({6, 0, 0}),
              [this](std::vector<CharacterEntity*>& e) {
                  SceneObject* child = World::Get().CreateObject("Part", &e[0]->GetTransform());
                  // The child is placed at 1 in world space although its parent, the character, is
                  // 6 away. Its collider is inside the reach, but its object has no
                  // CharacterEntity.
                  child->GetTransform().SetPosition(home + Vector3{1, 0, 0});
                  child->AddComponent<SphereCollider>()->SetRadius(0.4f);
                  Physics::SyncTransforms();
              }),
         -1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Case i stands at z = 40 x i, so the third one is at 80. The largest offset in the table
        // is 6, which leaves neighbouring cases far out of each other's reach.
        home = kBotHome + Vector3{0, 0, 40.0f * static_cast<float>(i)};  // each case on its own
        BotEntity* bot = SpawnBot([](BotEntity& b) { b.detectEnemyDistance = 2; });
        std::vector<CharacterEntity*> enemies;
        c.make(enemies);
        CharacterEntity* expected = c.expected < 0 ? nullptr : enemies[static_cast<size_t>(c.expected)];
        // The query is checked against the table first. If this line fails, the expectation or the
        // physics is at issue; if just the next one fails, FindEnemy has left the rule.
        EXPECT_EQ(QueryEnemy(*bot), expected) << c.what << " (the query itself)";
        EXPECT_EQ(bot->FindEnemy(), expected) << c.what;
        for (CharacterEntity* e : enemies) e->Object().SetActive(false);
        bot->Object().SetActive(false);
    }
}

TEST_F(BotTest, FindEnemyAgreesWithTheQueryAroundTheEdge) {
    // Enemies scattered over the shell where the bounds cannot tell, in random creation orders,
    // some of them boxes, dead or moved since the physics world last took their poses.
    Random::Seed(11);
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.detectEnemyDistance = 2; });
    std::vector<CharacterEntity*> enemies;
    for (int i = 0; i < 4; ++i) {
        CharacterEntity* e = SpawnEnemy({10, 0, 0});
        // Indices 0 and 3 get a box besides their sphere. Its corners are about 0.73 from the
        // centre, so these two can touch the reach from up to about 2.73 away, depending on how
        // they are turned.
        if (i % 3 == 0) e->Object().AddComponent<BoxCollider>()->SetSize({0.6f, 1.2f, 0.6f});
        enemies.push_back(e);
    }
    auto around = [] {
        // Picks a direction and then a distance from 1.9 to 3.3. At 1.9 even the centre is inside
        // the reach of 2, and at 3.3 neither sphere nor box can touch it, so the range covers both
        // sure answers and the doubtful stretch between them.
        const Vector3 d =
            Vector3{Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)};
        return kBotHome + d.Normalized() * Random::Range(1.9f, 3.3f);
    };
    int found = 0;
    // No frame is stepped in this loop, so the bot neither moves nor acts and only the enemies
    // differ from round to round. The fixed seed makes a reported round number repeatable.
    for (int round = 0; round < 300; ++round) {
        for (CharacterEntity* e : enemies) {
            e->GetTransform().SetPosition(around());
            e->GetTransform().SetRotation(Quaternion::Euler(0, Random::Range(0.f, 360.f), 0));
            e->SetHp(Random::Range(0.f, 1.f) < 0.2f ? 0 : 100);
        }
        Physics::SyncTransforms();
        // About one in five is moved after the sync, which leaves its transform and its physics
        // pose apart. Both searches must go by the physics pose; one that read the transform would
        // disagree here.
        for (CharacterEntity* e : enemies)
            if (Random::Range(0.f, 1.f) < 0.2f) e->GetTransform().SetPosition(around());
        CharacterEntity* expected = QueryEnemy(*bot);
        found += expected != nullptr;
        ASSERT_EQ(bot->FindEnemy(), expected) << "round " << round;
    }
    // Guards the test itself: if nearly all 300 rounds found someone, or hardly one did, the
    // comparison above would say little about the edge.
    EXPECT_GT(found, 30) << "the shell should hold enemies in reach often";
    EXPECT_LT(found, 290) << "and often none";
}

TEST_F(BotTest, TurnsPartOfTheWayTowardTheEnemyAndFacesItInTheEnd) {
    BotEntity* bot = SpawnBot([](BotEntity& b) {
        b.turnSpeed = 5;
        b.characteristic = BotEntity::Characteristic::NoneAttack;
        b.randomMoveDistance = 0;  // it stays where it is, so the enemy's heading stays 90 degrees
    });
    SpawnEnemy({1, 0, 0});  // heading 90 degrees
    Step();
    // One step turns 0.02 x 5 = 10 % of the way from heading 0.
    EXPECT_NEAR(Heading(bot->GetTransform()), 9.0f, 0.3f);
    // Each step leaves 90 % of the remaining angle: 81 degrees after the first, 72.9 after the
    // second. It falls below the tolerance of 0.5 after about 50 steps, so 200 leave ample room.
    Step(200);
    EXPECT_NEAR(Heading(bot->GetTransform()), 90.0f, 0.5f);
    EXPECT_EQ(bot->attackingActionId.Get(), -1) << "turning toward an enemy is not attacking it";
}

TEST_F(BotTest, ArrivalParksTheTargetJustAheadAndStops) {
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.randomMoveDistance = 0; });  // the target is the bot
    bot->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    bot->TempRigidbody()->SetVelocity({2, 0, 1});
    // The velocity must be cleared before physics moves the body. At 2 units per second one step
    // would carry it 0.04 along x, far more than the tolerance of 0.0001 on the target allows.
    Step();
    // Turned by 90 degrees, the bot faces +x, so a target 0.05 ahead shows in x and leaves z
    // alone.
    const Vector3 target = bot->TargetPosition();
    const Vector3 at = bot->GetTransform().Position();
    EXPECT_NEAR(target.x, at.x + 0.05f, 1e-4f);
    EXPECT_NEAR(target.z, at.z, 1e-4f);
    const Vector3 v = bot->TempRigidbody()->Velocity();
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.z, 0);
}

TEST_F(BotTest, WandersTowardItsTarget) {
    Random::Seed(5);
    BotEntity* bot = SpawnBot([](BotEntity& b) { b.updateMovementDuration = 100; });
    Step();
    const Vector3 target = bot->TargetPosition();
    const Vector3 start = bot->GetTransform().Position();
    Step(10);
    const Vector3 now = bot->GetTransform().Position();
    const Vector3 wanted = Vector3{target.x - start.x, 0, target.z - start.z}.Normalized();
    const Vector3 moved = Vector3{now.x - start.x, 0, now.z - start.z};
    // Stops here if the bot hardly moved, since the direction of a tiny movement means nothing.
    // Heights are left out on both sides, and a dot product above 0.99 allows about 8 degrees of
    // deviation.
    ASSERT_GT(moved.Magnitude(), 0.01f);
    EXPECT_GT(Vector3::Dot(moved.Normalized(), wanted), 0.99f);
}

TEST_F(BotTest, DeadBotAsksToRespawnAndStops) {
    BotEntity* bot = SpawnBot();
    bot->SetHp(0);
    bot->TempRigidbody()->SetVelocity({2, 0, 2});
    Step();
    // Without a rule every respawn is allowed, so the first ask brings it back.
    EXPECT_EQ(bot->Hp(), bot->TotalHp());
    EXPECT_FLOAT_EQ(bot->TempRigidbody()->Velocity().x, 0);
}

TEST_F(BotTest, StartBonusAccumulatesOverSpawns) {
    CharacterStats bonus;
    bonus.addMaxHp = 10;
    bonus.addWeaponDamageRate = 0.25f;
    BotEntity* bot = SpawnBot([&](BotEntity& b) { b.startAddStats = bonus; });
    // The bonus is added to what is already there and does not replace it: 10 after the spawn,
    // then 20, 30 and 40. The last check shows that a respawn fills the hit points up to the total
    // with the new bonus included.
    for (int respawn = 0; respawn < 3; ++respawn) {
        bot->SetHp(0);
        bot->ServerRespawn(false);
    }
    EXPECT_EQ(bot->addStats.Get().addMaxHp, 40) << "the first spawn and three respawns";
    EXPECT_FLOAT_EQ(bot->addStats.Get().addWeaponDamageRate, 1.0f);
    EXPECT_EQ(bot->Hp(), bot->TotalHp());
}

TEST_F(BotTest, SkillComesFromThePresetUnlessTheServerChoosesOne) {
    struct Case {
        const char* name;
        BotSkill skill;
        bool warns;
    };
    // Names must match exactly: a capital letter or a trailing line break makes the name unknown,
    // which gives Normal and a warning. An empty name means Normal as well but is no mistake, so
    // it does not warn.
    const Case cases[] = {{"", BotSkill::Normal, false},     {"normal", BotSkill::Normal, false},
                          {"easy", BotSkill::Easy, false},   {"hard", BotSkill::Hard, false},
                          {"Hard", BotSkill::Normal, true},  {"expert", BotSkill::Normal, true},
                          {"hard\n", BotSkill::Normal, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotData preset;
        preset.name = "Alpha";
        preset.skill = c.name;
        // A new capture for each case, made before Skill() is called, so that a warning from an
        // earlier name is not counted for this one.
        LogCapture log;
        EXPECT_EQ(preset.Skill(), c.skill);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "unknown skill"), c.warns);
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "\n")) << "the preset's text is escaped";
        if (std::string(c.name) == "hard\n") EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"hard\\n\""));
    }

    BotEntity* preset = SpawnBot([](BotEntity& b) { b.skill = BotSkill::Easy; });
    EXPECT_EQ(preset->skill, BotSkill::Easy) << "no server choice: the preset's";
    // From here on the server's list beats the preset: three bots that ask for Easy take Hard,
    // Normal and Hard again, since the list starts over at its end.
    BotEntity::SetSkillOverride({BotSkill::Hard, BotSkill::Normal});
    std::vector<BotSkill> started;
    for (int i = 0; i < 3; ++i) {
        home = home + Vector3{0, 0, 10};
        started.push_back(SpawnBot([](BotEntity& b) { b.skill = BotSkill::Easy; })->skill);
    }
    EXPECT_EQ(started, (std::vector<BotSkill>{BotSkill::Hard, BotSkill::Normal, BotSkill::Hard}));
}

TEST_F(BotTest, SkillDecidesHowSoonAndHowFarItFights) {
    struct Case {
        const char* what;
        BotSkill skill;
        Vector3 enemy;  ///< from the bot
        float seconds;  ///< stepped before the look
        bool fires;
        // Left empty where the case says nothing about distance, which skips the check. False
        // would be a different statement: that the bot must not have come closer.
        std::optional<bool> closesIn;  ///< nearer the enemy by half a unit or more
    };
    const Case cases[] = {
        {"normal: fires at once at an enemy in its sphere", BotSkill::Normal, {1, 0, 0}, kStep, true, {}},
        {"normal: does not see past its sphere", BotSkill::Normal, {8, 0, 0}, 0.5f, false, {}},
        {"easy: still taking it in", BotSkill::Easy, {1, 0, 0}, 0.5f, false, {}},
        {"easy: fires once it has reacted", BotSkill::Easy, {1, 0, 0}, 1.0f, true, {}},
        {"hard: not in the first step", BotSkill::Hard, {1, 0, 0}, kStep, false, {}},
        {"hard: fires within its quarter second", BotSkill::Hard, {1, 0, 0}, 0.4f, true, {}},
        {"hard: hunts an enemy it sees far off", BotSkill::Hard, {10, 0, 0}, 0.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home = home + Vector3{0, 0, 20};
        BotEntity* bot = SpawnBot([&](BotEntity& b) {
            b.skill = c.skill;
            b.detectEnemyDistance = 2;
            b.randomMoveDistance = 0;  // a wander would take it out of its sphere's reach
        });
        CharacterEntity* enemy = SpawnEnemy(c.enemy);
        const auto distance = [&] {
            const Vector3 d = enemy->GetTransform().Position() - bot->GetTransform().Position();
            return std::hypot(d.x, d.z);
        };
        const float before = distance();
        // Rounds instead of cutting off, since a quotient like 0.4 / 0.02 may come out just under
        // 20 in floating point. The minimum of 1 means that a bot is judged after at least one
        // decision.
        Step(std::max(1, int(std::lround(c.seconds / kStep))));
        EXPECT_EQ(bot->attackingActionId.Get() >= 0, c.fires);
        if (c.closesIn) EXPECT_EQ(distance() <= before - 0.5f, *c.closesIn) << distance();
        // A hard bot hunts well beyond its detection sphere, so distance alone is a weak divider
        // between cases. Both characters are removed and a frame is run before the next pair is
        // spawned.
        World::Get().Destroy(&enemy->Object());
        World::Get().Destroy(&bot->Object());
        Step();
    }
}

}  // namespace
}  // namespace arena::testing
