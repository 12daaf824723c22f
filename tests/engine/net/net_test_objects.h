#pragma once
// Replicated test types and a fixture that runs servers, hosts and clients in one world on the
// manual clock, over real ENet on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_field.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {

struct TestItem {
    int32_t id = 0;
    std::string label;
    bool operator==(const TestItem&) const = default;
};

}  // namespace arena::testing

namespace arena {
template <>
struct NetCodec<testing::TestItem> {
    static void Write(NetWriter& w, const testing::TestItem& v) {
        NetCodec<int32_t>::Write(w, v.id);
        w.WriteString(v.label);
    }
    static void Read(NetReader& r, testing::TestItem& v) {
        NetCodec<int32_t>::Read(r, v.id);
        v.label = r.ReadString();
    }
};
}  // namespace arena

namespace arena::testing {

/// A replicated object with two synced fields (one hooked), a synced list and one call of each kind.
/// `events` records what ran on this instance.
class TestPawn : public NetBehaviour {
    ARENA_OBJECT(TestPawn, NetBehaviour)
public:
    SyncedField<int32_t> health{this, 0x1, 100};
    SyncedField<std::string> title{this, 0x2, [this](const std::string& v) {
                                       events.push_back("hook:" + v);
                                       title.Store(v);
                                   }};
    SyncedStructList<TestItem> items{this, 0x4};
    std::vector<std::string> events;

    bool WriteState(NetWriter& w, bool initial) override {
        return WriteSyncedFields(w, initial, health, title, items);
    }
    void ReadState(NetReader& r, bool initial) override {
        ReadSyncedFields(r, initial, health, title, items);
    }

    void CmdHeal(int amount) { Command(&TestPawn::OnCmdHeal, amount); }
    void OnCmdHeal(int amount);
    void Shout(const std::string& text) { ClientCall(&TestPawn::RpcShout, text); }
    void RpcShout(const std::string& text) { events.push_back("rpc:" + text); }
    void Tell(NetConnection* to, int32_t value, Vector3 where) {
        TargetCall(to, &TestPawn::TargetTell, value, where);
    }
    void TargetTell(int32_t value, Vector3 where);
    /// A client call declared unreliable (an effect).
    void Spark(int32_t n) { ClientCall(&TestPawn::RpcSpark, n); }
    void RpcSpark(int32_t n) { events.push_back("spark:" + std::to_string(n)); }

    bool Has(const std::string& event) const;

protected:
    void OnStartServer() override { events.push_back("startServer"); }
    void OnStartClient() override { events.push_back("startClient"); }
    void OnStartLocalPlayer() override { events.push_back("startLocalPlayer"); }
    void OnStopClient() override { events.push_back("stopClient"); }
};

/// A second behaviour on the same object, so blocks and calls must name the right index.
class TestBadge : public NetBehaviour {
    ARENA_OBJECT(TestBadge, NetBehaviour)
public:
    SyncedField<float> shine{this, 0x1, 0.5f};
    bool WriteState(NetWriter& w, bool initial) override { return WriteSyncedFields(w, initial, shine); }
    void ReadState(NetReader& r, bool initial) override { ReadSyncedFields(r, initial, shine); }
};

/// The game's part of an add-player request in these tests: the player's title.
struct TestJoinMessage final : NetMessage {
    std::string title;
    explicit TestJoinMessage(std::string t = {}) : title(std::move(t)) {}
    void Serialize(NetWriter& w) const override { w.WriteString(title); }
    bool Deserialize(NetReader& r) override {
        title = r.ReadString();
        return r.Ok();
    }
};

/// Records the manager's hooks.
class TestManager : public NetManager {
    ARENA_OBJECT(TestManager, NetManager)
public:
    std::vector<int> errors;
    std::vector<std::string> events;
    int disconnects = 0;
    /// OnServerAddPlayer reads a TestJoinMessage and gives the player its title.
    bool readsJoinMessage = false;

protected:
    void OnServerAddPlayer(NetConnection& c, int16_t id, NetReader& extra) override {
        if (!readsJoinMessage) return NetManager::OnServerAddPlayer(c, id, extra);
        TestJoinMessage join;
        if (!join.Deserialize(extra)) return;
        SceneObject* player = World::Get().Clone(*playerTemplate.Get());
        player->GetComponent<TestPawn>()->title = join.title;
        AddPlayerForConnection(c, player, id);
    }
    void OnServerConnect(NetConnection& c) override { events.push_back("serverConnect"); }
    void OnServerReady(NetConnection& c) override {
        events.push_back("serverReady");
        NetManager::OnServerReady(c);
    }
    void OnClientConnect(NetConnection& c) override {
        events.push_back("clientConnect");
        NetManager::OnClientConnect(c);
    }
    void OnClientDisconnect(NetConnection&) override { ++disconnects; }
    void OnClientError(int code) override { errors.push_back(code); }
};

class NetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        pawnTemplate = World::Get().CreateTemplate("Pawn");
        pawnTemplate->AddComponent<NetIdentity>();
        pawnTemplate->AddComponent<TestPawn>();
        pawnTemplate->AddComponent<TestBadge>();
    }
    TestManager* MakeManager(const std::string& name) {
        auto* m = SceneObject::Create(name)->AddComponent<TestManager>();
        m->playerTemplate = TemplateRef<SceneObject>(pawnTemplate, "Pawn");
        m->RegisterTemplate(m->playerTemplate);
        m->connectTimeout = 2;
        m->timeout = 3;
        return m;
    }
    TestManager* StartServer(int maxConnections = 4) {
        TestManager* m = MakeManager("Server");
        m->networkPort = 0;
        m->maxConnections = maxConnections;
        EXPECT_TRUE(m->StartServer());
        return m;
    }
    TestManager* StartHost() {
        TestManager* m = MakeManager("Host");
        m->networkPort = 0;
        EXPECT_TRUE(m->StartHost());
        return m;
    }
    TestManager* StartClient(const NetManager& server) {
        TestManager* m = MakeManager("Client");
        m->networkPort = server.Port();
        EXPECT_TRUE(m->StartClient());
        return m;
    }
    /// Runs frames for `seconds` of manual time, letting packets arrive.
    static void StepFor(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            FrameLoop::StepFrames(1, 0.02f);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    /// The client's own player pawn, once it has one.
    static TestPawn* LocalPawn(const NetManager& m) {
        const auto players = m.LocalPlayers();
        return players.empty() ? nullptr : players.front()->GetComponent<TestPawn>();
    }
    /// This manager's instance of the object with the id.
    static TestPawn* PawnOf(const NetManager& m, arena::NetId id) {
        NetIdentity* identity = m.FindObject(id);
        return identity ? identity->GetComponent<TestPawn>() : nullptr;
    }
    /// Joins a client and waits for its player to exist on both ends.
    TestManager* JoinClient(const NetManager& server) {
        TestManager* c = StartClient(server);
        EXPECT_TRUE(StepUntil([&] { return LocalPawn(*c) != nullptr; })) << "client got no player";
        return c;
    }
    /// A pawn spawned by `server` at `at`.
    SceneObject* SpawnAt(NetManager& server, Vector3 at, bool alwaysRelevant = false) {
        SceneObject* o = World::Get().Clone(*pawnTemplate, at, Quaternion::Identity());
        o->GetComponent<NetIdentity>()->alwaysRelevant = alwaysRelevant;
        EXPECT_TRUE(server.Spawn(o));
        return o;
    }
    static arena::NetId IdOf(SceneObject* o) { return o->GetComponent<NetIdentity>()->GetNetId(); }

    SceneObject* pawnTemplate = nullptr;
};

}  // namespace arena::testing
