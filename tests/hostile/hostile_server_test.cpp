// arena-server against raw clients that send what the game's own client never would: what the
// server refuses, what it relays, and when it ends the connection.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/hostile/hostile_client.h"
#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

using hostile::HostileClient;
using hostile::JoinRequest;
using hostile::WireBytes;

// Behaviour indices of a player character (assets/templates/Character.json's component order).
constexpr uint8_t kTransform = 0;
constexpr uint8_t kCharacter = 1;
constexpr uint8_t kChatter = 2;

constexpr uint32_t kBadMessage = 5;  // docs/protocol.md, disconnect reasons

class HostileServer : public ProcessTest {
protected:
    /// A deathmatch without bots, so that nothing but the test's clients acts; its port.
    uint16_t StartMatch() {
        StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "0"});
        return static_cast<uint16_t>(std::stoi(port));
    }
    std::string ServerLog() { return ReadFile(children.front()->StderrFile()); }
};

TEST_F(HostileServer, JoinsByHandWrittenBytesAndIsSpawned) {
    HostileClient mallory(StartMatch());
    ASSERT_TRUE(mallory.Join(JoinRequest::Named("mallory", "Rifle|Pistol")));
    EXPECT_EQ(mallory.SceneName(), "TestArena");
    EXPECT_NE(mallory.PlayerNetId(), 0u);
    EXPECT_EQ(mallory.Calls("CharacterEntity::TargetSpawn", mallory.PlayerNetId()), 1);
    EXPECT_TRUE(children.front()->WaitFor("player_added", {"name=mallory"}, 5));
}

TEST_F(HostileServer, AJoinOfAnyBytesAndNumbersIsKeptWellFormedAndWithinTheTuning) {
    StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "0", "--print-scores"});
    HostileClient mallory(static_cast<uint16_t>(std::stoi(port)));
    JoinRequest join = JoinRequest::Named("m\xFF\x1b[2J");
    join.level = INT32_MAX;
    join.exp = INT32_MAX;
    ASSERT_TRUE(mallory.Join(join));
    const auto scores = children.front()->WaitFor("scores", {"count=1"}, 10);
    ASSERT_TRUE(scores);
    // netid:name:score:kills:assists:deaths:level, the level at the tuning's last (1000).
    const std::string row = ChildProcess::Field(*scores, "rows");
    EXPECT_EQ(row, std::to_string(mallory.PlayerNetId()) + ":m\xEF\xBF\xBD_[2J:0:0:0:0:1000");
}

TEST_F(HostileServer, CommandWithAnUnknownCallIdEndsTheConnection) {
    HostileClient mallory(StartMatch());
    ASSERT_TRUE(mallory.Join(JoinRequest::Named("mallory")));
    mallory.SendCommand(mallory.PlayerNetId(), kCharacter, hostile::NameHash("CharacterEntity::OnCmdNoSuch"),
                        {});
    EXPECT_EQ(mallory.WaitDisconnect(5), kBadMessage);
}

TEST_F(HostileServer, ASpawnSnapsOnAnotherPlayersScreen) {
    const uint16_t serverPort = StartMatch();
    HostileClient alice(serverPort);
    HostileClient bob(serverPort);
    ASSERT_TRUE(alice.Join(JoinRequest::Named("alice")));
    ASSERT_TRUE(bob.Join(JoinRequest::Named("bob"), /*ready=*/false));
    ASSERT_TRUE(alice.PumpUntil(
        [&] {
            for (const auto& spawn : alice.Spawns())
                if (spawn.netId == bob.PlayerNetId()) return true;
            return false;
        },
        5));
    // Bob's first spawn (at its ready) puts its character at a spawn point, as every respawn does.
    bob.SendCommand(kCharacter, "CharacterEntity::OnCmdReady", {});
    constexpr uint8_t kSnap = 64;
    ASSERT_TRUE(alice.PumpUntil([&] { return alice.PosesWith(bob.PlayerNetId(), kSnap) > 0; }, 5));
    for (const auto& pose : alice.Poses())
        if (pose.netId == bob.PlayerNetId() && (pose.flags & kSnap)) {
            EXPECT_EQ(pose.channel, 0) << "on the reliable channel";
            EXPECT_EQ(pose.behaviourIndex, 0) << "the character's NetTransform";
        }
    EXPECT_EQ(bob.PosesWith(bob.PlayerNetId(), kSnap), 0) << "the owner is put there by its correction";
}

/// Two players of one match: `mallory` misbehaves, `alice` watches what the server relays.
class HostilePair : public HostileServer {
protected:
    void SetUp() override {
        const uint16_t serverPort = StartMatch();
        alice = std::make_unique<HostileClient>(serverPort);
        mallory = std::make_unique<HostileClient>(serverPort);
        ASSERT_TRUE(alice->Join(JoinRequest::Named("alice", "Rifle|Pistol")));
        ASSERT_TRUE(mallory->Join(JoinRequest::Named("mallory", "Rifle|Pistol")));
        ASSERT_TRUE(alice->PumpUntil(
            [&] {
                for (const auto& spawn : alice->Spawns())
                    if (spawn.netId == mallory->PlayerNetId()) return true;
                return false;
            },
            5));
        alice->ClearCounts();
    }
    /// Mallory sends `command` with `arguments` `times` times at once; both read for `seconds`.
    void Flood(const char* command, int times, const hostile::Bytes& arguments, double seconds = 1) {
        for (int i = 0; i < times; ++i) mallory->SendCommand(kCharacter, command, arguments);
        HostileClient::PumpAll({alice.get(), mallory.get()}, seconds);
    }
    int SeenByAlice(const char* call) { return alice->Calls(call, mallory->PlayerNetId()); }

    std::unique_ptr<HostileClient> alice;
    std::unique_ptr<HostileClient> mallory;
};

TEST_F(HostileServer, RespawnOfALivingCharacterIsRefusedAndCounted) {
    HostileClient mallory(StartMatch());
    ASSERT_TRUE(mallory.Join(JoinRequest::Named("mallory", "Rifle|Pistol")));
    // Past the respawn delay, which for a character that never died counts from its creation.
    mallory.Pump(5.5);
    mallory.ClearCounts();
    mallory.SendCommand(kCharacter, "CharacterEntity::OnCmdRespawn", WireBytes().Bool(false));
    mallory.Pump(1);
    EXPECT_EQ(mallory.Calls("CharacterEntity::TargetSpawn"), 0) << "no teleport";
    EXPECT_EQ(mallory.Calls("CharacterEntity::RpcWeaponChanged"), 0) << "no revive";
    EXPECT_EQ(mallory.ListChanges(mallory.PlayerNetId()), 0) << "no refill";
    EXPECT_NE(ServerLog().find("respawn of a living character"), std::string::npos) << ServerLog();
    ASSERT_TRUE(mallory.Connected());

    // Each refusal is a protocol fault: a client that goes on is dropped as a bad message.
    for (int i = 0; i < 25; ++i)
        mallory.SendCommand(kCharacter, "CharacterEntity::OnCmdRespawn", WireBytes().Bool(i % 2 == 0));
    EXPECT_EQ(mallory.WaitDisconnect(5), kBadMessage);
    EXPECT_EQ(mallory.Calls("CharacterEntity::TargetSpawn"), 0);
}

TEST_F(HostilePair, HandWrittenPoseIsPassedOnToTheOthers) {
    // Where the server put mallory: TargetSpawn's Vector3 argument.
    hostile::Bytes spawnedAt;
    for (const auto& call : mallory->ReceivedCalls())
        if (call.callId == hostile::NameHash("CharacterEntity::TargetSpawn")) spawnedAt = call.arguments;
    ASSERT_EQ(spawnedAt.size(), 12u);
    float at[3];
    std::memcpy(at, spawnedAt.data(), sizeof at);
    HostileClient::PumpAll({alice.get(), mallory.get()}, 0.5);
    mallory->ClearCounts();  // the spawn's own correction
    mallory->SendPose(kTransform, at[0] + 0.3f, at[1], at[2]);
    ASSERT_TRUE(alice->PumpUntil(
        [&] {
            for (const auto& pose : alice->Poses())
                if (pose.netId == mallory->PlayerNetId() &&
                    std::abs(pose.position[0] - (at[0] + 0.3f)) < 0.01f)
                    return true;
            return false;
        },
        3))
        << "a step within the bound reaches the other player";
    EXPECT_EQ(mallory->PosesWith(mallory->PlayerNetId(), 4), 0) << "and puts nobody back";
}

/// The pair on a server that lasts for walks across the arena at walking speed.
class HostileMoves : public HostilePair {
protected:
    HostileMoves() { serverSeconds = "90"; }
};

TEST_F(HostileMoves, PosesThatFlySinkOrWalkThroughAWallAreRefusedAndThePlayerPutBack) {
    const uint32_t id = mallory->PlayerNetId();
    // Where the server has mallory now: its last correction, else where it was spawned.
    auto serverPose = [&] {
        std::array<float, 3> at{};
        for (const auto& call : mallory->ReceivedCalls())
            if (call.callId == hostile::NameHash("CharacterEntity::TargetSpawn") &&
                call.arguments.size() == 12)
                std::memcpy(at.data(), call.arguments.data(), sizeof at);
        for (const auto& pose : mallory->Poses())
            if (pose.netId == id && (pose.flags & 4)) std::memcpy(at.data(), pose.position, sizeof at);
        return at;
    };
    HostileClient::PumpAll({alice.get(), mallory.get()}, 0.5);  // the spawn's own correction
    // The shipped arena: floor top at y = 0, the east wall's inner face at x = 20. Ten poses a
    // second, each within the speed bounds the server had before it knew its walls.
    const struct {
        const char* what;
        float step[3];  ///< metres per pose
        float until;    ///< the coordinate the step changes reaches this
        const char* reason;
        bool (*stays)(const float* seen);  ///< where the other player ever sees mallory
    } cases[] = {
        // From the spawn point (1 above the floor) down onto the floor, then east.
        {"east through the wall to x = 76",
         {0.44f, 0, 0},
         76,
         "(through a wall)",
         [](const float* p) { return p[0] < 20; }},
        // The first step (y = 3) is within a jump (2 m and 0.5 m of slack) of where the server may
        // have put mallory (up to the spawn point's 1 m); the next (y = 6) is not.
        {"up to y = 100", {0, 3, 0}, 100, "(in the air)", [](const float* p) { return p[1] < 3.5f; }},
        {"down to y = -50",
         {0, -3, 0},
         -50,
         "(through the floor)",
         [](const float* p) { return p[1] > -0.6f; }},
    };
    bool onFloor = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<float, 3> at = serverPose();
        alice->ClearCounts();
        mallory->ClearCounts();
        if (!onFloor) {
            at[1] = 0;
            mallory->SendPose(kTransform, at[0], at[1], at[2]);
            HostileClient::PumpAll({alice.get(), mallory.get()}, 0.1);
            onFloor = true;
        }
        // Refusals are logged once a second with the latest reason: a second's quiet lets the
        // case's first refusal, the one that gives its reason, open a line of its own.
        HostileClient::PumpAll({alice.get(), mallory.get()}, 1.2);
        const int axis = c.step[0] != 0 ? 0 : 1;
        while ((c.step[axis] > 0 && at[axis] < c.until) || (c.step[axis] < 0 && at[axis] > c.until)) {
            for (int k = 0; k < 3; ++k) at[k] += c.step[k];
            mallory->SendPose(kTransform, at[0], at[1], at[2]);
            HostileClient::PumpAll({alice.get(), mallory.get()}, 0.1);
        }
        HostileClient::PumpAll({alice.get(), mallory.get()}, 0.5);
        EXPECT_GT(mallory->PosesWith(id, 4), 0) << "mallory is put back";
        for (const auto& pose : alice->Poses()) {
            if (pose.netId != id) continue;
            EXPECT_TRUE(c.stays(pose.position)) << pose.position[0] << " " << pose.position[1];
        }
        EXPECT_NE(ServerLog().find(c.reason), std::string::npos);
    }
    EXPECT_TRUE(mallory->Connected()) << "a refused pose is no protocol fault";
}

TEST_F(HostilePair, ObserverSeesOneDashPerDashStarted) {
    Flood("CharacterEntity::OnCmdDash", 8, {});
    EXPECT_EQ(SeenByAlice("CharacterEntity::RpcDash"), 1);
    EXPECT_TRUE(mallory->Connected()) << "a few extra dashes are counted, not yet fatal";
    // Once the dash is over (1.5 s, the template's dashDuration) the next one starts.
    HostileClient::PumpAll({alice.get(), mallory.get()}, 1);
    Flood("CharacterEntity::OnCmdDash", 1, {});
    EXPECT_EQ(SeenByAlice("CharacterEntity::RpcDash"), 2);
}

TEST_F(HostilePair, ChatFloodIsCutToTheBurstAndEndsTheSender) {
    // Lines and emoticons share one rate: half of each still gets only the burst through.
    for (int i = 0; i < 60; ++i) {
        if (i % 2 == 0)
            mallory->SendCommand(kChatter, "ChatterEntity::OnCmdSendChat",
                                 WireBytes().String("spam " + std::to_string(i)));
        else
            mallory->SendCommand(kChatter, "ChatterEntity::OnCmdSendEmoticon", WireBytes().Int32(0));
    }
    HostileClient::PumpAll({alice.get(), mallory.get()}, 1);
    const int shown = alice->Calls("ChatterEntity::RpcShowChat", mallory->PlayerNetId()) +
                      alice->Calls("ChatterEntity::RpcShowEmoticon", mallory->PlayerNetId());
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 6) << "the burst (5), and what the rate refilled meanwhile";
    EXPECT_EQ(mallory->WaitDisconnect(5), kBadMessage);
    EXPECT_TRUE(alice->Connected());
}

TEST_F(HostilePair, WeaponSwitchFloodIsBoundedAndEndsTheSender) {
    // Slots 1 (the pistol) and 0 (the rifle) by turns: every one a real switch.
    for (int i = 0; i < 60; ++i)
        mallory->SendCommand(kCharacter, "CharacterEntity::OnCmdChangeWeapon", WireBytes().Int32(1 - i % 2));
    HostileClient::PumpAll({alice.get(), mallory.get()}, 1);
    const int interrupts = SeenByAlice("CharacterEntity::RpcInterruptAttack");
    EXPECT_GE(interrupts, 1);
    // Ten at once, and what the rate (one per 0.15 s rifle swing) refilled while the server read
    // the flood; the old relay passed all sixty.
    EXPECT_LE(interrupts, 14);
    EXPECT_EQ(mallory->WaitDisconnect(5), kBadMessage);
}

}  // namespace
}  // namespace arena::testing
