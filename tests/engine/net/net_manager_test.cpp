// Servers, clients and hosts in one process: joining, replication, calls, lists, players and
// connection limits.

#include <gtest/gtest.h>

#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

using Events = std::vector<std::string>;

TEST_F(NetTest, JoiningClientGetsItsPlayerWithStateAndStartHooks) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestPawn* mine = LocalPawn(*a);
    const NetIdentity* id = mine->Identity();
    // The owning client has authority over its player, while the server's copy below reports none
    // although it runs the game state.
    EXPECT_TRUE(id->IsClient() && id->IsLocalPlayer() && id->HasAuthority());
    EXPECT_FALSE(id->IsServer());
    // No hook entry appears, since the state that comes with a spawn is applied without running
    // change hooks.
    EXPECT_EQ(mine->events, (Events{"startClient", "startLocalPlayer"}));
    EXPECT_EQ(a->events, Events{"clientConnect"});

    // All managers live in one process, so one net id names a separate object on each of them. The
    // pointers must differ, or the test would be reading the client's own copy.
    TestPawn* onServer = PawnOf(*server, id->GetNetId());
    ASSERT_NE(onServer, nullptr);
    ASSERT_NE(onServer, mine);
    EXPECT_TRUE(onServer->IsServer() && !onServer->IsClient() && !onServer->HasAuthority());
    EXPECT_EQ(onServer->events, Events{"startServer"});
    EXPECT_EQ(onServer->ConnectionToClient(), server->Connections().at(0));
    EXPECT_EQ(server->PlayerCount(), 1);
    EXPECT_EQ(server->events, (Events{"serverConnect", "serverReady"}));

    // A later client gets the current state, lists included, in the spawn and runs no hook.
    onServer->title = "captain";
    onServer->items.Add({1, "sword"});
    TestManager* b = JoinClient(*server);
    // Joining waits for B's own player; A's may arrive later and needs its own wait.
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*b, id->GetNetId()) != nullptr; }));
    TestPawn* seenByB = PawnOf(*b, id->GetNetId());
    EXPECT_FALSE(seenByB->IsLocalPlayer() || seenByB->HasAuthority());
    EXPECT_EQ(seenByB->title.Get(), "captain");
    EXPECT_EQ(seenByB->items.Items(), (std::vector<TestItem>{{1, "sword"}}));
    EXPECT_EQ(seenByB->events, Events{"startClient"});
    EXPECT_EQ(server->PlayerCount(), 2);
}

TEST_F(NetTest, ChangesWithinOneIntervalArriveOnceWithTheLastValue) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestPawn* mine = LocalPawn(*a);
    TestPawn* onServer = PawnOf(*server, mine->GetNetId());
    // No step runs between these writes, so they fall into one send interval and x is overwritten
    // before it can leave.
    onServer->title = "x";
    onServer->title = "y";
    onServer->health = 42;
    onServer->GetComponent<TestBadge>()->shine = 2.5f;
    // The badge is written last and sits on the same object, so its arrival is the sign to check
    // the pawn's values too.
    ASSERT_TRUE(StepUntil([&] { return mine->GetComponent<TestBadge>()->shine.Get() == 2.5f; }));
    EXPECT_EQ(mine->health.Get(), 42);
    EXPECT_EQ(mine->events, (Events{"startClient", "startLocalPlayer", "hook:y"}));
    // Sending clears the dirty bits, so the same change does not go out again.
    EXPECT_EQ(onServer->DirtyBits(), 0u);
}

TEST_F(NetTest, CommandsRunOnTheServerOnlyFromTheOwner) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestManager* b = JoinClient(*server);
    TestPawn* aPawn = LocalPawn(*a);
    TestPawn* onServer = PawnOf(*server, aPawn->GetNetId());
    aPawn->CmdHeal(5);
    // The client does not change health itself; 100 + 5 has to come back from the server.
    ASSERT_TRUE(StepUntil([&] { return aPawn->health.Get() == 105; })) << "command result replicated back";
    EXPECT_EQ(onServer->events, (Events{"startServer", "cmd:5"}));

    LogCapture log;
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*b, aPawn->GetNetId()) != nullptr; }));
    // Called on B's copy of A's pawn, where the client side refuses it.
    PawnOf(*b, aPawn->GetNetId())->CmdHeal(1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not own it"))
        << "a client does not send for others' objects";

    // A forged command for A's object from B's connection is dropped by the server.
    NetWriter forged;
    // Built by hand to get round the client's own ownership check and reach the server's.
    forged.WriteUInt16(LayerMessageId::Command);
    CallHeader{aPawn->GetNetId(), 0, NetNameHash("TestPawn::OnCmdHeal")}.Write(forged);
    // A complete argument keeps the packet well formed, so ownership is the only ground for
    // refusing it.
    NetCodec<int32_t>::Write(forged, 1000);
    b->ClientConnection()->Send(NetChannel::Reliable, forged);
    // This wording differs from the client's warning above, so that earlier line cannot satisfy
    // the wait.
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not own the object"); }));
    // Still 105 and not 1105: the command body did not run.
    EXPECT_EQ(onServer->health.Get(), 105);
    EXPECT_TRUE(b->IsClientConnected()) << "a refused command is not a bad message";
}

TEST_F(NetTest, ClientCallsReachEveryReadyClientAndTargetCallsOne) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestManager* b = JoinClient(*server);
    const arena::NetId aId = LocalPawn(*a)->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*b, aId) != nullptr; }));
    TestPawn* onServer = PawnOf(*server, aId);
    // The connection passed first picks the one client that runs the call; 7 and the 3 come back
    // in the text checked below.
    onServer->Tell(onServer->ConnectionToClient(), 7, {3, 0, 0});
    // Sent after the target call on the same ordered channel: once it is in, so is the call.
    onServer->Shout("hi");
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, aId)->Has("rpc:hi") && PawnOf(*b, aId)->Has("rpc:hi"); }));
    EXPECT_TRUE(PawnOf(*a, aId)->Has("target:7@3"));
    EXPECT_FALSE(PawnOf(*b, aId)->Has("target:7@3"));
    EXPECT_FALSE(onServer->Has("rpc:hi")) << "a dedicated server runs no client call";

    LogCapture log;
    PawnOf(*a, aId)->Shout("from a client");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only the server sends it"));
}

TEST_F(NetTest, ListChangesTravelInOrderAndRaiseTheChangeEvent) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestPawn* mine = LocalPawn(*a);
    TestPawn* onServer = PawnOf(*server, mine->GetNetId());
    std::vector<std::pair<SyncedListOp, int>> seen;
    // Added after the join, so only changes made from here on are counted.
    mine->items.changed.Add([&](SyncedListOp op, int index) { seen.emplace_back(op, index); });
    onServer->items.Add({1, "a"});
    onServer->items.Add({2, "b"});
    onServer->items.Set(0, {3, "c"});
    // Editing in place and then marking the element counts as one Set. The list goes from a, b to
    // c, b, then c, B, and ends as B alone.
    onServer->items.Mutable(1).label = "B";
    onServer->items.MarkDirty(1);
    onServer->items.RemoveAt(0);
    // All five changes were made without a step between them and still arrive one by one, unlike a
    // plain field, which sends only its last value.
    ASSERT_TRUE(StepUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(mine->items.Items(), (std::vector<TestItem>{{2, "B"}}));
    onServer->items.Clear();
    ASSERT_TRUE(StepUntil([&] { return seen.size() == 6; }));
    EXPECT_TRUE(mine->items.Empty());
    // Clear concerns no single element, so its index is -1.
    EXPECT_EQ(seen, (std::vector<std::pair<SyncedListOp, int>>{{SyncedListOp::Add, 0},
                                                               {SyncedListOp::Add, 1},
                                                               {SyncedListOp::Set, 0},
                                                               {SyncedListOp::Set, 1},
                                                               {SyncedListOp::RemoveAt, 0},
                                                               {SyncedListOp::Clear, -1}}));
}

TEST_F(NetTest, ALeavingClientsPlayerIsDestroyedEverywhere) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    TestManager* b = JoinClient(*server);
    const arena::NetId bId = LocalPawn(*b)->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, bId) != nullptr; }));
    // A Ref turns false once its object is destroyed, which a plain pointer could not show.
    Ref<TestPawn> bOnServer(PawnOf(*server, bId));
    b->StopClient();
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, bId) == nullptr && !bOnServer; }));
    EXPECT_EQ(server->PlayerCount(), 1);
    EXPECT_EQ(server->ConnectionCount(), 1);
    // With both players on all three managers there would be six. The template is not counted
    // either.
    EXPECT_EQ(World::Get().FindAllOfType<TestPawn>().size(), 2u) << "A's player on the server and on A";
}

TEST_F(NetTest, ServerUnspawnsAndDestroysObjectsOnClients) {
    TestManager* server = StartServer();
    TestManager* a = JoinClient(*server);
    // A clone spawned directly by the server belongs to no client, so A gets it without authority.
    SceneObject* crate = World::Get().Clone(*pawnTemplate);
    ASSERT_TRUE(server->Spawn(crate));
    const arena::NetId first = crate->GetComponent<NetIdentity>()->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, first) != nullptr; }));
    EXPECT_FALSE(PawnOf(*a, first)->HasAuthority());

    server->Unspawn(crate);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, first) == nullptr; }));
    EXPECT_FALSE(crate->GetComponent<NetIdentity>()->IsSpawned());
    EXPECT_FALSE(crate->IsDestroying()) << "unspawning keeps the server's object";

    ASSERT_TRUE(server->Spawn(crate));
    const arena::NetId second = crate->GetComponent<NetIdentity>()->GetNetId();
    // Spawning the same object again gives it a fresh id, so the two waits on A cannot mistake one
    // spawn for the other.
    EXPECT_NE(second, first);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, second) != nullptr; }));
    server->Destroy(crate);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, second) == nullptr; }));
}

TEST_F(NetTest, AddPlayerCarriesTheGamesExtraMessage) {
    TestManager* server = StartServer();
    server->readsJoinMessage = true;
    TestManager* a = MakeManager("Client");
    a->networkPort = server->Port();
    // Otherwise the client would ask for a player by itself, without the extra message.
    a->autoCreatePlayer = false;
    ASSERT_TRUE(a->StartClient());
    // Ready is awaited without a player, so the one that appears later comes from the explicit
    // request.
    ASSERT_TRUE(
        StepUntil([&] { return server->ConnectionCount() == 1 && server->Connections()[0]->isReady; }));
    TestJoinMessage join("zed");
    a->ClientAddPlayer(0, &join);
    ASSERT_TRUE(StepUntil([&] { return LocalPawn(*a) != nullptr; }));
    EXPECT_EQ(LocalPawn(*a)->title.Get(), "zed");
    EXPECT_EQ(LocalPawn(*a)->Identity()->PlayerControllerId(), 0);
}

TEST_F(NetTest, ClientsBeyondTheLimitAreRefusedWithServerFull) {
    TestManager* server = StartServer(1);
    TestManager* a = JoinClient(*server);
    // Only started, not joined, because this client never gets the player that joining waits for.
    TestManager* b = StartClient(*server);
    ASSERT_TRUE(StepUntil([&] { return !b->IsClientActive(); }));
    EXPECT_EQ(b->errors, std::vector<int>{static_cast<int>(DisconnectReason::ServerFull)});
    EXPECT_EQ(server->ConnectionCount(), 1);
    EXPECT_TRUE(a->IsClientConnected());
}

TEST_F(NetTest, ConnectingToNobodyReportsNoAnswer) {
    TestManager* server = StartServer();
    // Read while the server still runs. Stopping it then leaves a port that was just in use and
    // has nobody to answer.
    const uint16_t port = server->Port();
    server->StopServer();
    TestManager* c = MakeManager("Client");
    c->networkPort = port;
    // Kept short, since the test has to sit through the whole timeout.
    c->connectTimeout = 0.3f;
    ASSERT_TRUE(c->StartClient());
    ASSERT_TRUE(StepUntil([&] { return !c->IsClientActive(); }));
    EXPECT_EQ(c->errors, std::vector<int>{static_cast<int>(DisconnectReason::ConnectFailed)});
    EXPECT_EQ(c->disconnects, 0) << "a connection that never opened does not disconnect";
}

TEST_F(NetTest, HostsOwnClientSharesTheServersObjects) {
    TestManager* host = StartHost();
    ASSERT_TRUE(StepUntil([&] { return LocalPawn(*host) != nullptr; }));
    TestPawn* pawn = LocalPawn(*host);
    EXPECT_TRUE(pawn->IsServer() && pawn->IsClient() && pawn->IsLocalPlayer() && pawn->HasAuthority());
    // One object goes through the start hooks of both roles, the server's first.
    EXPECT_EQ(pawn->events, (Events{"startServer", "startClient", "startLocalPlayer"}));
    // The host's client makes no copy of its own.
    EXPECT_EQ(World::Get().FindAllOfType<TestPawn>().size(), 1u);
    EXPECT_TRUE(host->IsHost());

    pawn->CmdHeal(3);
    EXPECT_TRUE(pawn->Has("cmd:3")) << "a host runs its own commands at once";
    int listEvents = 0;
    pawn->items.changed.Add([&](SyncedListOp, int) { ++listEvents; });
    pawn->items.Add({9, "host"});
    EXPECT_EQ(listEvents, 1) << "the host's client sees its server's list changes";
    pawn->Shout("all");
    // Needs stepping, whereas the command above had run by the time CmdHeal returned.
    ASSERT_TRUE(StepUntil([&] { return pawn->Has("rpc:all"); })) << "the host's client runs client calls";

    TestManager* remote = JoinClient(*host);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*remote, pawn->GetNetId()) != nullptr; }));
    TestPawn* hostSeenRemotely = PawnOf(*remote, pawn->GetNetId());
    // The 100 it started with plus the 3 healed before this client joined, so the value came with
    // the spawn.
    EXPECT_EQ(hostSeenRemotely->health.Get(), 103);
    EXPECT_EQ(hostSeenRemotely->items.Count(), 1u);
    // The host's own client counts as a connection and as a player.
    EXPECT_EQ(host->ConnectionCount(), 2);
    EXPECT_EQ(host->PlayerCount(), 2);
    // Two players, each present on the host and on the remote client.
    EXPECT_EQ(World::Get().FindAllOfType<TestPawn>().size(), 4u);

    host->StopHost();
    ASSERT_TRUE(StepUntil([&] { return !remote->IsClientActive(); }));
    EXPECT_EQ(remote->errors, std::vector<int>{static_cast<int>(DisconnectReason::ServerStopped)});
}

TEST_F(NetTest, HostConnectionLimitCountsItsOwnClient) {
    TestManager* host = MakeManager("Host");
    // Port 0 lets the system pick a free one.
    host->networkPort = 0;
    // One place goes to the host's own client and one to A, which leaves none for B.
    host->maxConnections = 2;
    ASSERT_TRUE(host->StartHost());
    TestManager* a = JoinClient(*host);
    TestManager* b = StartClient(*host);
    ASSERT_TRUE(StepUntil([&] { return !b->IsClientActive(); }));
    EXPECT_EQ(b->errors, std::vector<int>{static_cast<int>(DisconnectReason::ServerFull)});
    EXPECT_TRUE(a->IsClientConnected());
}

// Builds a networked object for a scene. A sceneId of 0 leaves it unnumbered, and it then gets an
// id derived from the scene's name.
SceneObject* BuildBoard(const std::string& name, uint32_t sceneId = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<NetIdentity>()->sceneId = sceneId;
    o->AddComponent<TestPawn>();
    return o;
}

TEST_F(NetTest, ServerChangesSceneAndItsClientsFollow) {
    SceneManager::RegisterScene("first", [](const std::string&) {
        BuildBoard("board");
        return true;
    });
    SceneManager::RegisterScene("second", [](const std::string&) {
        // The numbered board comes first on purpose, to show that it is left out when the
        // unnumbered ones are counted.
        BuildBoard("authored", 77);
        BuildBoard("derived");
        return true;
    });
    TestManager* host = MakeManager("Host");
    host->networkPort = 0;
    host->onlineScene = "first";
    ASSERT_TRUE(host->StartHost());
    // The scene is already active when StartHost returns, with no step needed.
    EXPECT_EQ(SceneManager::ActiveSceneName(), "first");
    ASSERT_TRUE(StepUntil([&] { return LocalPawn(*host) != nullptr; }));
    // Kept to tell the new player from the old one, as a pawn exists before and after the change.
    const arena::NetId firstPlayer = LocalPawn(*host)->GetNetId();
    TestManager* remote = JoinClient(*host);
    EXPECT_EQ(host->SpawnedCount(), 3u) << "the scene's board and two players";

    host->ServerChangeScene("second");
    ASSERT_TRUE(StepUntil([&] {
        // Ids rise with each spawn. The remote client's first player came right after the host's,
        // so it holds firstPlayer + 1, and only a larger id proves a new one.
        return SceneManager::ActiveSceneName() == "second" && LocalPawn(*host) != nullptr &&
               LocalPawn(*host)->GetNetId() != firstPlayer && LocalPawn(*remote) != nullptr &&
               LocalPawn(*remote)->GetNetId() > firstPlayer + 1;
    })) << "both clients hold the new scene and asked for new players";
    auto* authored = World::Get().FindObject("authored")->GetComponent<NetIdentity>();
    auto* derived = World::Get().FindObject("derived")->GetComponent<NetIdentity>();
    EXPECT_EQ(authored->sceneId, 77u);
    // Counting starts at 1 and skips numbered identities, so the second board built still gets
    // second/1.
    EXPECT_EQ(derived->sceneId, NetNameHash("second/1")) << "the first unnumbered identity of the scene";
    EXPECT_TRUE(authored->IsSpawned() && derived->IsSpawned() && derived->IsSceneObject());
    EXPECT_TRUE(derived->IsClient()) << "the host's client sees the new scene's objects";
}

}  // namespace
}  // namespace arena::testing
