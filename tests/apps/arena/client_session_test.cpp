// The desktop client's session against a server in the same process: its event lines over a
// server that plays match after match.

#include "apps/arena/client_session.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/src/combat/match_test.h"
#include "tests/support/frame_steps.h"

namespace arena::client {
namespace {

class ClientSessionMatches : public testing::MatchCombatTest {};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(ClientSessionMatches, EachMatchOfACyclingServerEndsWithItsOwnLine) {
    MakeMatchCatalog();
    auto* rule = Rule<DeathMatchNetworkGameRule>("Deathmatch");
    // Both managers share this rule object. The short match lets two of them end within the test.
    rule->matchTime = 1;
    rule->botCount = 0;
    GameNetworkManager* server = MakeManager("server", rule);
    ASSERT_TRUE(server->StartDedicateServer());
    GameNetworkManager* device = MakeManager("device", rule);
    SceneObject* root = SceneObject::Create("client");
    // Kept inactive until the session has its manager, host and port, so it is switched on with
    // all of them in place. The port is read from the server, which has to be started first.
    root->SetActive(false);
    auto* session = root->AddComponent<ClientSession>();
    session->manager.Reset(device);
    session->options.host = "127.0.0.1";
    session->options.port = server->Port();
    root->SetActive(true);

    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(testing::StepUntil([&] { return device->IsMatchEnded(); }));
    // The condition never holds, so this steps for the full 0.2: a line printed late or twice
    // still lands in the capture.
    testing::StepUntil([] { return false; }, 0.2);
    server->StartNextMatch();
    // The first match's end must be seen to clear first, or the next wait would pass at once on
    // the old state.
    ASSERT_TRUE(testing::StepUntil([&] { return !device->IsMatchEnded(); }));
    ASSERT_TRUE(testing::StepUntil([&] { return device->IsMatchEnded(); }));
    testing::StepUntil([] { return false; }, 0.2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Exactly two: a missing line and a repeated one both fail.
    EXPECT_EQ(Count(out, "event=match_ended rule=Deathmatch"), 2u) << out;
}

}  // namespace
}  // namespace arena::client
