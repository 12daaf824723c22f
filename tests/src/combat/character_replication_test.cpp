// A server's character and its clients' mirrors in one process, over loopback.
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

// Records, catalog and gameplay manager exist before the server starts, because a character is
// spawned as soon as a client joins. Each test joins its own clients, and a value set on the
// server shows in a client's mirror only after frames have been stepped.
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
    // The ready report travels from client to server, so it is awaited rather than expected at
    // once.
    ASSERT_TRUE(StepUntil([&] { return onServer->isReady; })) << "the local player reports ready";
    ASSERT_TRUE(StepUntil([&] { return mine->equippedWeapons.Count() == 10; }));
    EXPECT_EQ(mine->attackingActionId.Get(), -1);

    onServer->SetSelectWeapons("Rifle|Pistol");
    onServer->SetSelectHead("Cap");
    onServer->SetHp(70);
    onServer->level = 3;
    // Comparing pointers works because server and client share one process and one catalog: the
    // name "Cap" resolves to the same record on both sides.
    ASSERT_TRUE(StepUntil([&] { return mine->headData == head && mine->Hp() == 70; }))
        << "a delta hands the head to its hook, which finds the record";
    EXPECT_EQ(mine->level.Get(), 3);
    ASSERT_TRUE(StepUntil([&] { return mine->equippedWeapons[1].weaponId == "Pistol"; }))
        << "slot changes travel as list changes";
    // 30 and 90 are the fixture's default magazine and reserve sizes, so the slot arrives fully
    // loaded.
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
    // Spawned without an owner, so neither A nor B may command it.
    CharacterEntity* unowned = SpawnCharacter(*server);
    ASSERT_TRUE(StepUntil([&] { return CharacterOf(*b, unowned->GetNetId()) != nullptr; }));

    LogCapture log;
    CharacterOf(*b, unowned->GetNetId())->CmdReady();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not own it")) << "a client does not send for others";

    // The same command forged from B's connection is dropped by the server.
    NetWriter forged;
    forged.WriteUInt16(LayerMessageId::Command);
    const uint8_t index = static_cast<uint8_t>(unowned->BehaviourIndex());
    // Writing the header by hand and sending it on the raw connection skips the check that stopped
    // CmdReady on the client, which leaves the refusal to the server.
    CallHeader{unowned->GetNetId(), index, NetNameHash("CharacterEntity::OnCmdReady")}.Write(forged);
    b->ClientConnection()->Send(NetChannel::Reliable, forged);
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not own the object"); }));
    // The warning alone would not prove the drop; the flag shows that the command's body never
    // ran.
    EXPECT_FALSE(unowned->isReady);
    EXPECT_TRUE(a->IsClientConnected());
}

}  // namespace
}  // namespace arena::testing
