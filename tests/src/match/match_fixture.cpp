/*
 * Builds the rule bots, managers, servers, clients and characters that match tests run on, and
 * keeps a log of what reaches a client. The start helpers go through MakeManager, which assembles
 * an object while it is inactive and switches it on once its fields are set; a client takes its
 * port from a server that is already running. The recording overrides append text entries to
 * `received` in arrival order, and Count and LastOf search that log by prefix. Tests advance time
 * by stepping frames, which is how a join or a message gets through.
 */
#include "tests/src/match/match_fixture.h"

#include <fmt/format.h>

#include "engine/scene/world.h"

namespace arena::testing {

ARENA_REGISTER(RecordingRule)
ARENA_REGISTER(RecordingManager)

BaseNetworkGameCharacter* RecordingRule::NewBot() {
    // The index counts refused calls too, and so does the bot's number: with botPlan {false, true}
    // the first call returns null and the second makes "bot2".
    const size_t call = static_cast<size_t>(newBotCalls++);
    if (call < botPlan.size() && !botPlan[call]) return nullptr;
    // The rule must already be attached to a manager that has a player template, as neither is
    // checked here.
    BaseNetworkGameManager* manager = networkManager.Get();
    SceneObject* bot = World::Get().Clone(*manager->playerTemplate.Get());
    auto* character = bot->GetComponent<TestScoredCharacter>();
    character->playerName = "bot" + std::to_string(call + 1);
    return character;
}

int RecordingManager::Count(const std::string& prefix) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test; an empty prefix counts every entry.
    for (const std::string& r : received) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string RecordingManager::LastOf(const std::string& prefix) const {
    for (auto r = received.rbegin(); r != received.rend(); ++r)
        if (r->rfind(prefix, 0) == 0) return *r;
    return "";
}

BaseNetworkGameCharacter* RecordingManager::NewCharacter(NetReader& reader) {
    if (!failNewCharacter) return TestGameManager::NewCharacter(reader);
    // The request is still read before the refusal, and whether it parsed makes no difference to
    // the answer.
    NameJoinMessage join;
    (void)join.Deserialize(reader);
    return nullptr;
}

void RecordingManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
    std::string rows;
    for (const NetworkGameScore& s : scores)
        rows += fmt::format("{}{}={}", rows.empty() ? "" : ",", s.playerName, s.score);
    // Two rows give "scores:Al=3,Bo=1" and an empty table gives "scores:". The entry is added
    // before the base call, so whatever the base sets off already finds it in the log.
    received.push_back("scores:" + rows);
    TestGameManager::UpdateScores(scores);
}

void RecordingManager::KillNotify(const std::string& killer, const std::string& victim,
                                  const std::string& weapon) {
    received.push_back("kill:" + killer + ">" + victim + ":" + weapon);
}

void RecordingManager::OnStartClient() {
    // The base registers first, so these handlers come after any of its own. Both note the message
    // and then pass it to its ReadMsg method, without which the client would record it but not act
    // on it.
    TestGameManager::OnStartClient();
    RegisterClientMessage<OpMsgGameRule>(static_cast<MessageId>(OpMsgGameRule::kOpId),
                                         [this](NetConnection&, const OpMsgGameRule& m) {
                                             received.push_back("rule:" + m.gameRuleName);
                                             ReadMsgGameRule(m);
                                         });
    RegisterClientMessage<OpMsgMatchStatus>(
        static_cast<MessageId>(OpMsgMatchStatus::kOpId), [this](NetConnection&, const OpMsgMatchStatus& m) {
            received.push_back(m.isMatchEnded ? "status:ended" : "status:on");
            statuses.push_back(m);
            ReadMsgMatchStatus(m);
        });
}

void RecordingManager::OnClientError(int code) {
    clientErrors.push_back(code);
    TestGameManager::OnClientError(code);
}

void MatchTest::SetUp() {
    EngineTest::SetUp();
    playerTemplate = World::Get().CreateTemplate("ScoredPlayer");
    // Clones are looked up by TestScoredCharacter and spawned over the network, so the template
    // needs both components.
    playerTemplate->AddComponent<NetIdentity>();
    playerTemplate->AddComponent<TestScoredCharacter>();
}

RecordingManager* MatchTest::MakeManager(const std::string& name, BaseNetworkGameRule* rule,
                                         const std::function<void(RecordingManager&)>& configure) {
    SceneObject* object = SceneObject::Create(name);
    // Kept inactive so that the manager does not come alive with default fields; it is activated
    // after the last one is set.
    object->SetActive(false);
    auto* m = object->AddComponent<RecordingManager>();
    m->playerTemplate = TemplateRef<SceneObject>(playerTemplate, "ScoredPlayer");
    // Port 0 lets the system pick a free port, so servers do not collide; StartClient replaces it
    // with the port its server got.
    m->networkPort = 0;
    m->connectTimeout = 2;
    m->timeout = 3;
    m->gameRule = rule;
    m->joinName = name;
    m->onePerProcess = false;  // servers and clients side by side in one process
    // Runs after the defaults, so a caller's values win, and before activation, so the manager
    // starts with them.
    if (configure) configure(*m);
    object->SetActive(true);
    return m;
}

RecordingManager* MatchTest::StartServer(BaseNetworkGameRule* rule, int maxConnections) {
    RecordingManager* m =
        MakeManager("server", rule, [&](RecordingManager& s) { s.maxConnections = maxConnections; });
    EXPECT_TRUE(m->StartDedicateServer());
    return m;
}

RecordingManager* MatchTest::StartHost(BaseNetworkGameRule* rule) {
    RecordingManager* m = MakeManager("host", rule);
    EXPECT_TRUE(m->StartHost());
    return m;
}

RecordingManager* MatchTest::StartClient(const NetManager& server, const std::string& name) {
    RecordingManager* m =
        MakeManager(name, nullptr, [&](RecordingManager& c) { c.networkPort = server.Port(); });
    EXPECT_TRUE(m->StartGameClient());
    return m;
}

RecordingManager* MatchTest::JoinClient(const NetManager& server, const std::string& name) {
    RecordingManager* c = StartClient(server, name);
    // A failed expectation does not stop the helper, so the client is returned even when it never
    // got a player.
    EXPECT_TRUE(StepUntil([&] { return LocalCharacter(*c) != nullptr; })) << name << " got no player";
    return c;
}

TestScoredCharacter* MatchTest::SpawnCharacter(NetManager& server, const std::string& name,
                                                      int32_t score) {
    SceneObject* object = World::Get().Clone(*playerTemplate);
    auto* character = object->GetComponent<TestScoredCharacter>();
    character->playerName = name;
    character->score = score;
    EXPECT_TRUE(server.Spawn(object));
    return character;
}

void MatchTest::StepFor(double seconds) {
    // The small margin absorbs rounding in the running sum: 0.1 s gives five frames, not a sixth
    // when t lands just under 0.1. A part frame counts as a whole one, so 0.03 s gives two.
    for (double t = 0; t < seconds - 1e-9; t += 0.02) {
        FrameLoop::StepFrames(1, 0.02f);
        // The game clock is manual but sockets need real time, hence a short real pause after each
        // frame.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

TestScoredCharacter* MatchTest::LocalCharacter(const NetManager& client) {
    const auto players = client.LocalPlayers();
    return players.empty() ? nullptr : players.front()->GetComponent<TestScoredCharacter>();
}

}  // namespace arena::testing
