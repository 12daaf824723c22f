// A server's character and its clients' mirrors in one process, over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "engine/scene/transform.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

// Checks that state set on a server's character reaches the mirrors its clients hold, and that a
// client may send commands only for a character it owns. SetUp makes the weapon and head records,
// then the catalog that points at them, then the gameplay object, and starts the server last; each
// test joins its own clients. A test takes the client's character from LocalCharacter and finds
// the server's counterpart by the same net id. A change made on one side needs frames to cross, so
// the tests wait with StepUntil before they read the other side.
class ReplicationTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        rifle = Weapon("Rifle", 0);
        pistol = Weapon("Pistol", 1);
        head = Item<HeadData>("Cap");
        MakeCatalog([&](GameInstance& g) {
            g.primaryWeapons = {rifle};
            g.secondaryWeapons = {pistol};
            g.heads = {head};
        });
        MakeGameplay();
        server = StartServer();
    }
    WeaponData* rifle = nullptr;
    WeaponData* pistol = nullptr;
    HeadData* head = nullptr;
    NetManager* server = nullptr;
};

TEST_F(ReplicationTest, ClientMirrorsFieldsSlotsAndRunsHooks) {
    NetManager* client = JoinClient(*server);
    CharacterEntity* mine = LocalCharacter(*client);
    CharacterEntity* onServer = CharacterOf(*server, mine->GetNetId());
    ASSERT_NE(onServer, nullptr);
    ASSERT_TRUE(StepUntil([&] { return onServer->isReady; })) << "the local player reports ready";
    // The mirror's slot list has to be complete before it is indexed below. It holds ten slots
    // although the catalog has only two weapons.
    ASSERT_TRUE(StepUntil([&] { return mine->equippedWeapons.Count() == 10; }));
    EXPECT_EQ(mine->attackingActionId.Get(), -1);

    onServer->SetSelectWeapons("Rifle|Pistol");
    onServer->SetSelectHead("Cap");
    onServer->SetHp(70);
    onServer->level = 3;
    // Level was set along with the head and hp before any frame ran, so it is read right after
    // this wait without one of its own.
    ASSERT_TRUE(StepUntil([&] { return mine->headData == head && mine->Hp() == 70; }))
        << "a delta hands the head to its hook, which finds the record";
    EXPECT_EQ(mine->level.Get(), 3);
    ASSERT_TRUE(StepUntil([&] { return mine->equippedWeapons[1].weaponId == "Pistol"; }))
        << "slot changes travel as list changes";
    EXPECT_EQ(mine->equippedWeapons[0], Slot("Rifle", "Rifle", 30, 90));
    EXPECT_EQ(mine->GetWeaponData(), rifle) << "index 0 from the server's loadout";

    onServer->SetSelectWeaponIndex(1);
    ASSERT_TRUE(StepUntil([&] { return mine->selectWeaponIndex.Get() == 1; }));
    EXPECT_EQ(mine->GetWeaponData(), pistol);
    EXPECT_EQ(mine->TotalHp(), onServer->TotalHp());
}

TEST_F(ReplicationTest, CommandsForAnothersCharacterAreRefused) {
    NetManager* a = JoinClient(*server);
    NetManager* b = JoinClient(*server);
    // Spawned by the server and not through a join, so it belongs to neither client. The wait that
    // follows is needed because CmdReady is called on B's mirror, which must exist by then.
    CharacterEntity* unowned = SpawnCharacter(*server);
    ASSERT_TRUE(StepUntil([&] { return CharacterOf(*b, unowned->GetNetId()) != nullptr; }));

    LogCapture log;
    // No frame is stepped between this call and the log check, so the refusal has to come from the
    // client itself.
    CharacterOf(*b, unowned->GetNetId())->CmdReady();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not own it")) << "a client does not send for others";

    // The same command forged from B's connection is dropped by the server.
    NetWriter forged;
    // Writes by hand what a command consists of: the message id, then a header with the object,
    // the behaviour's index on it and the hash of the handler's name. Sending it straight through
    // the connection goes round the client's own ownership check.
    forged.WriteUInt16(LayerMessageId::Command);
    const uint8_t index = static_cast<uint8_t>(unowned->BehaviourIndex());
    CallHeader{unowned->GetNetId(), index, NetNameHash("CharacterEntity::OnCmdReady")}.Write(forged);
    b->ClientConnection()->Send(NetChannel::Reliable, forged);
    // The server's words differ from the client's "does not own it", so the line already captured
    // cannot satisfy this wait.
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not own the object"); }));
    EXPECT_FALSE(unowned->isReady);
    EXPECT_TRUE(a->IsClientConnected());
}

TEST_F(ReplicationTest, OwnerHearsItsDeathAndSpawnAndLeavesAfterAMinuteDead) {
    NetManager* client = JoinClient(*server);
    CharacterEntity* mine = LocalCharacter(*client);
    CharacterEntity* onServer = CharacterOf(*server, mine->GetNetId());
    ASSERT_TRUE(StepUntil([&] { return onServer->isReady && mine->Hp() > 0; }));

    // TargetDead: the owner's clock of the 60 s rule starts at its death.
    const float created = mine->LifeState().deathTime;
    // The condition is never true, so this only lets time pass. Without the gap, the time stamped
    // at death might not be later than the one read above.
    StepUntil([] { return false; }, 0.2);
    onServer->SetHp(0);
    ASSERT_TRUE(StepUntil([&] { return mine->LifeState().deathTime > created; }))
        << "TargetDead reached the owner";

    // TargetSpawn: this template syncs no transform, so only the target call puts the owner there.
    mine->TempTransform().SetPosition({40, 0, 40});
    // The mirror has just been moved to (40, 0, 40), so the equality awaited below is not left
    // over from before the spawn.
    onServer->ServerSpawn(false);
    ASSERT_TRUE(StepUntil([&] {
        return mine->TempTransform().Position() == onServer->TempTransform().Position();
    })) << "TargetSpawn reached the owner";

    // Dead again and never asking to respawn: the client leaves after a minute, the server stays.
    onServer->SetHp(0);
    ASSERT_TRUE(StepUntil([&] { return mine->Hp() == 0; }));
    const double diedAt = Time::UnscaledTime();
    // Steps frames until the given time since diedAt has passed, or less if the client leaves
    // first. Both calls count from the same diedAt, so with the 60 s rule the first runs to 59 s
    // and the second goes on to 61 s.
    auto stepTo = [&](double seconds) {
        while (Time::UnscaledTime() - diedAt < seconds && client->IsClientActive()) {
            FrameLoop::StepFrames(1, 0.05f);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    };
    stepTo(CharacterEntity::DISCONNECT_WHEN_NOT_RESPAWN_DURATION - 1);
    EXPECT_TRUE(client->IsClientActive())
        << "still waiting for a respawn; left after " << Time::UnscaledTime() - diedAt;
    stepTo(CharacterEntity::DISCONNECT_WHEN_NOT_RESPAWN_DURATION + 1);
    EXPECT_FALSE(client->IsClientActive()) << "a minute dead: the client left the match";
    EXPECT_TRUE(server->IsServerActive());
}

}  // namespace
}  // namespace arena::testing
