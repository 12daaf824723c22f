// arena-server against raw clients that send what the game's own client never would: what the
// server refuses, what it relays, and when it ends the connection.

#include <gtest/gtest.h>

#include <string>

#include "tests/hostile/hostile_client.h"
#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

using hostile::HostileClient;
using hostile::JoinRequest;
using hostile::WireBytes;

// Behaviour indices of a player character (assets/templates/Character.json's component order).
constexpr uint8_t kCharacter = 1;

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

TEST_F(HostileServer, CommandWithAnUnknownCallIdEndsTheConnection) {
    HostileClient mallory(StartMatch());
    ASSERT_TRUE(mallory.Join(JoinRequest::Named("mallory")));
    mallory.SendCommand(mallory.PlayerNetId(), kCharacter, hostile::NameHash("CharacterEntity::OnCmdNoSuch"), {});
    EXPECT_EQ(mallory.WaitDisconnect(5), kBadMessage);
}

}  // namespace
}  // namespace arena::testing
