// The game network manager: the join message's bytes, the join built from the profile, the
// character the server makes from it, malformed joins, the local rank and attack messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "src/data/player_save.h"
#include "tests/src/combat/match_test.h"

namespace arena::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Follows a join from the bytes of its message to the character the server makes of it, then
// checks the rank and attack messages. Serialized gives a message's bytes for comparison.
// ScriptedJoinClient sends a message chosen by the test, and RawMessage lets that be bytes no
// JoinMessage would write. StartScriptedClient connects such a client to a server that is already
// running. The client keeps only a pointer to the message, so a test must keep the message alive
// while it steps frames.
Bytes Serialized(const NetMessage& message) {
    NetWriter w;
    message.Serialize(w);
    const auto bytes = w.Bytes();
    return {bytes.begin(), bytes.end()};
}

/// Sends whatever extra message it is given with its add-player request.
class ScriptedJoinClient : public NetManager {
    ARENA_OBJECT(ScriptedJoinClient, NetManager)
public:
    // Not owned. It is read in OnClientConnect, so the message must live until the connection is
    // up.
    const NetMessage* join = nullptr;

protected:
    void OnClientConnect(NetConnection&) override {
        ClientReady();
        ClientAddPlayer(0, join);
    }
};
ARENA_REGISTER(ScriptedJoinClient)

/// Raw body bytes as a message.
struct RawMessage final : NetMessage {
    Bytes body;
    void Serialize(NetWriter& w) const override {
        w.WriteBytes(body);
    }
    // These messages are only sent, so reading one simply fails.
    bool Deserialize(NetReader&) override { return false; }
};

/// Counts the display copies it would make.
class CountingManager : public GameNetworkManager {
    ARENA_OBJECT(CountingManager, GameNetworkManager)
public:
    int copies = 0;

protected:
    // The base method is not called, so an attack message with nothing filled in is enough to
    // count.
    void InstantiateDamageEntity(const OpMsgCharacterAttack&) override { ++copies; }
};
ARENA_REGISTER(CountingManager)

class GameNetworkManagerTest : public MatchCombatTest {
protected:
    ScriptedJoinClient* StartScriptedClient(const NetManager& server, const NetMessage& join) {
        auto* c = SceneObject::Create("scripted")->AddComponent<ScriptedJoinClient>();
        c->RegisterTemplate("Fighter", characterTemplate);
        c->RegisterTemplate("Robot", botTemplate);
        // The port comes from the running server, so the server has to be started before this is
        // called.
        c->networkPort = server.Port();
        c->connectTimeout = 2;
        c->timeout = 3;
        // Keeps the address of the caller's message: a temporary passed here would be gone before
        // the client connects.
        c->join = &join;
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns the
        // client.
        EXPECT_TRUE(c->StartClient());
        return c;
    }
};

TEST_F(GameNetworkManagerTest, JoinMessageBytesAreTheFieldsInOrder) {
    JoinMessage join;
    join.playerName = "Al";
    join.selectHead = "H";
    join.selectCharacter = "B";
    join.selectWeapons = "R|P";
    join.playerLevel = 3;
    join.playerExp = -1;
    // Each text is its length and then its characters, so "Al" is 2, 'A', 'l'. The body ends with
    // the zero for extra: a reconnectToken left unset adds no byte.
    const Bytes expected = {2, 'A', 'l', 1, 'H', 1, 'B', 3, 'R', '|', 'P',
                            3,                          // level
                            251, 0xFF, 0xFF, 0xFF, 0xFF,  // exp -1: its 32-bit pattern, packed
                            0};                         // extra, empty
    ASSERT_EQ(Serialized(join), expected);

    JoinMessage read;
    NetReader r(expected);
    ASSERT_TRUE(read.Deserialize(r));
    EXPECT_EQ(read.playerName, "Al");
    EXPECT_EQ(read.selectWeapons, "R|P");
    EXPECT_EQ(read.playerExp, -1);
    EXPECT_EQ(read.extra, "");
    // Tries each shorter body, from 0 to 17 of the 18 bytes. The longest lacks only the zero of
    // the empty extra, so even an empty field must be present.
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        JoinMessage partial;
        NetReader pr(std::span(expected.data(), cut));
        EXPECT_FALSE(partial.Deserialize(pr)) << "a body cut at byte " << cut << " reads";
    }
}

TEST_F(GameNetworkManagerTest, AJoinsReconnectTokenTrailsItsOlderFields) {
    JoinMessage join;
    join.playerName = "Al";
    join.reconnectToken = "t0";
    // The six zeros are three empty selections, level 0, experience 0 and an empty extra. A body
    // may end there, as in the test above; the token is read only when more bytes follow.
    const Bytes expected = {2, 'A', 'l', 0, 0, 0, 0, 0, 0,  // name, selections, level, exp, extra
                            2, 't', '0'};                   // reconnectToken
    ASSERT_EQ(Serialized(join), expected);
    JoinMessage read;
    NetReader r(expected);
    ASSERT_TRUE(read.Deserialize(r));
    EXPECT_EQ(read.reconnectToken, "t0");
    // Once the trailer has begun it is read whole.
    NetReader cut(std::span(expected.data(), expected.size() - 1));
    // The length says two characters but only 't' is left, so the join is refused and not taken as
    // one without a token.
    EXPECT_FALSE(JoinMessage().Deserialize(cut));
}

TEST_F(GameNetworkManagerTest, JoinFromAStaleProfileUsesTheCatalogsRepair) {
    PlayerSave::SetPlayerName("alice");
    PlayerSave::SetHead(9);
    PlayerSave::SetCharacter(-1);
    // Each pair is a position and an index into the catalog. Of the three, {0, 2} gives the knife,
    // {1, 0} the rifle and {5, 99} nothing, which leaves two ids joined by a bar.
    PlayerSave::SetWeapons({{0, 2}, {1, 0}, {5, 99}});
    PlayerSave::SetLevel(4);
    PlayerSave::SetExp(7);
    MakeMatchCatalog();
    const JoinMessage join = GameNetworkManager::MakeJoinMessage();
    EXPECT_EQ(join.playerName, "alice");
    EXPECT_EQ(join.selectHead, "HeadA") << "an index past the list is repaired to the first";
    EXPECT_EQ(join.selectCharacter, "BodyA");
    // {0->2} is the knife's index, so it moves to the knife's position; 99 is dropped.
    EXPECT_EQ(join.selectWeapons, "Knife|Rifle");
    EXPECT_EQ(join.playerLevel, 4);
    EXPECT_EQ(join.playerExp, 7);
    EXPECT_EQ(join.extra, "");
}

TEST_F(GameNetworkManagerTest, JoinWithoutConfiguredWeaponsSendsNoWeapons) {
    MakeMatchCatalog([](GameInstance& c) {
        c.primaryWeapons.clear();
        c.secondaryWeapons.clear();
        c.meleeWeapons.clear();
    });
    EXPECT_EQ(GameNetworkManager::MakeJoinMessage().selectWeapons, "");
}

TEST_F(GameNetworkManagerTest, HostJoinsWithItsProfileAndLearnsItsRank) {
    PlayerSave::SetPlayerName("host");
    // The profile stores an index and the join carries an id: index 1, the second head, must
    // arrive as "HeadB".
    PlayerSave::SetHead(1);
    PlayerSave::SetLevel(2);
    MakeMatchCatalog();
    GameNetworkManager* host = MakeManager("host");
    ASSERT_TRUE(host->StartHost());
    ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*host) != nullptr; }));
    CharacterEntity* me = LocalCharacter(*host);
    EXPECT_EQ(me->playerName.Get(), "host");
    EXPECT_EQ(me->selectHead.Get(), "HeadB");
    EXPECT_EQ(me->selectCharacter.Get(), "BodyA");
    EXPECT_EQ(me->level.Get(), 2);
    EXPECT_EQ(me->Hp(), me->TotalHp());
    EXPECT_EQ(me->headData, GameInstance::GetHead("HeadB"));
    ASSERT_EQ(host->Characters().size(), 1u);
    EXPECT_EQ(host->Characters()[0].Get(), me);

    // With a score of 50 the leader stands ahead of the host's character, which has not scored, so
    // the host's rank becomes 2. It did not come through a join, so it is registered by hand.
    CharacterEntity* leader = SpawnCharacter(*host, [](CharacterEntity& c) { c.score = 50; });
    host->RegisterCharacter(leader);
    ASSERT_TRUE(StepUntil([&] { return me->rank == 2; })) << "rank " << me->rank;
    // The handler is called directly with an empty table and no frame is stepped, so no other
    // score table can come in before the rank is read.
    host->ReadMsgSendScores(OpMsgSendScores{});
    EXPECT_EQ(me->rank, 2) << "a table without the local player leaves the rank";
}

TEST_F(GameNetworkManagerTest, UnknownIdsJoinAndResolveToNoRecord) {
    MakeMatchCatalog();
    GameNetworkManager* server = MakeManager("server");
    ASSERT_TRUE(server->StartDedicateServer());
    JoinMessage join;
    // One byte per character, so the cut can fall exactly on the limit and the kept size equals
    // it.
    join.playerName = std::string(100, 'n');
    join.selectHead = "NoSuchHead";
    join.selectWeapons = "Ghost|Rifle";
    join.playerLevel = -3;
    StartScriptedClient(*server, join);
    ASSERT_TRUE(StepUntil([&] { return server->Characters().size() == 1; }));
    auto* c = dynamic_cast<CharacterEntity*>(server->Characters()[0].Get());
    ASSERT_NE(c, nullptr);
    // An unknown id is kept as it was sent and not replaced by a default, while the record stays
    // null. Code that uses headData must therefore allow for null.
    EXPECT_EQ(c->selectHead.Get(), "NoSuchHead");
    EXPECT_EQ(c->headData, nullptr);
    EXPECT_EQ(c->playerName.Get().size(), GameNetworkManager::kMaxPlayerNameBytes);
    EXPECT_EQ(c->level.Get(), 1) << "a level below 1 from the wire";
}

TEST_F(GameNetworkManagerTest, JoinTextIsKeptWellFormedAndTheLevelWithinTheTuning) {
    MakeMatchCatalog();
    MakeGameplay([](GameplayManager& g) { g.maxLevel = 50; });
    GameNetworkManager* server = MakeManager("server");
    // The seven clients, one for each case, are connected at the same time, so the limit must not
    // be lower than that.
    server->maxConnections = 8;
    ASSERT_TRUE(server->StartDedicateServer());
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string name;  // as sent
        int32_t level;     // as sent
        std::string keptName;
        int32_t keptLevel;
        int32_t exp = 0;  // as sent
        int32_t keptExp = 0;
    };
    // The kept names must differ from one another, because the characters are found by them below.
    // Each invalid byte becomes one replacement character: "bad" with two of them ends in two, and
    // the overlong pair before "x" also gives two.
    const std::vector<Case> cases = {
        {"ok\xC3\xA9", 50, "ok\xC3\xA9", 50},  // well-formed, the last level
        {"high", 51, "high", 50},              // one past it
        {"max", INT32_MAX, "max", 50},         // the largest the wire carries
        {"bad\xFF\xC3", 2, "bad" + R + R, 2},  // a stray byte, a sequence cut short
        {"\xC0\xAFx", 0, R + R + "x", 1},      // overlong; below the first level
        {"rich", 2, "rich", 2, INT32_MAX, 0},  // experience past what the level needs
        {"poor", 2, "poor", 2, -5, 0},         // below none
    };
    // Sized once before the loop. The clients hold pointers to these elements, and a vector that
    // grew would move them.
    std::vector<JoinMessage> joins(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        joins[i].playerName = cases[i].name;
        joins[i].playerLevel = cases[i].level;
        joins[i].playerExp = cases[i].exp;
        // A lone continuation byte, so extra has to be repaired just as the name is: to one
        // replacement character.
        joins[i].extra = "\x80";
        StartScriptedClient(*server, joins[i]);
    }
    ASSERT_TRUE(StepUntil([&] { return server->Characters().size() == cases.size(); }));
    for (const Case& c : cases) {
        const CharacterEntity* kept = nullptr;
        // Characters may be registered in another order than the clients were started, so a case
        // is matched by name and not by its place.
        for (const auto& registered : server->Characters())
            if (auto* e = dynamic_cast<CharacterEntity*>(registered.Get());
                e && e->playerName.Get() == c.keptName)
                kept = e;
        ASSERT_NE(kept, nullptr) << "no character named " << text::ForLog(c.keptName);
        EXPECT_EQ(kept->level.Get(), c.keptLevel) << text::ForLog(c.keptName);
        // For the experience sent as INT32_MAX the exact value kept is left open and the case's
        // keptExp is not looked at. It only has to be below 1073741823, half the range, so that a
        // later gain has room.
        if (c.exp == INT32_MAX)
            EXPECT_LT(kept->exp.Get(), INT32_MAX / 2) << "experience left where a gain overflows it";
        else
            EXPECT_EQ(kept->exp.Get(), c.keptExp) << text::ForLog(c.keptName);
        EXPECT_EQ(kept->extra.Get(), R);
    }
}

TEST_F(GameNetworkManagerTest, MalformedJoinIsRefusedWithALogLineAndTheServerServesOn) {
    MakeMatchCatalog();
    GameNetworkManager* server = MakeManager("server");
    ASSERT_TRUE(server->StartDedicateServer());
    // Set up before the client starts, so that the error lines of its join are captured.
    LogCapture log;
    RawMessage truncated;
    truncated.body = {2, 'A', 'l', 1};  // the name, then a head id cut short
    ScriptedJoinClient* bad = StartScriptedClient(*server, truncated);
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Error, "Cannot create new character for player"); }));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "malformed join message"));
    EXPECT_TRUE(StepUntil([&] { return !bad->IsClientActive(); })) << "the bad client is dropped";
    // Read only after the client is gone, so a character left behind by the failed join would show
    // up here.
    EXPECT_TRUE(server->Characters().empty());

    JoinMessage good;
    good.playerName = "good";
    StartScriptedClient(*server, good);
    EXPECT_TRUE(StepUntil([&] { return server->Characters().size() == 1; })) << "the next client joins";
}

TEST_F(GameNetworkManagerTest, AttackMessagesMakeCopiesOnPureClientsOnly) {
    auto* host = SceneObject::Create("host")->AddComponent<CountingManager>();
    // Two game managers live in one process here, so the flag is cleared on each of them.
    host->onePerProcess = false;
    host->networkPort = 0;
    ASSERT_TRUE(host->StartHost());
    auto* client = SceneObject::Create("client")->AddComponent<CountingManager>();
    client->onePerProcess = false;
    const OpMsgCharacterAttack attack;
    host->ReadMsgCharacterAttack(attack);
    // This manager is never started; that it runs no server is enough for it to make a copy. Both
    // handlers are called directly, so no message travels between the two.
    client->ReadMsgCharacterAttack(attack);
    EXPECT_EQ(host->copies, 0) << "the host's server side launched the real one";
    EXPECT_EQ(client->copies, 1);
}

}  // namespace
}  // namespace arena::testing
