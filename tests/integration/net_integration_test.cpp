// Networking between processes: net-test-app runs as server, host, clients and discovery peers on
// 127.0.0.1, and the tests read the events it prints.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "tests/integration/child_process.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

// Runs networking scenarios as real processes and checks them through the event lines they print.
// A test starts its children through Start or the server and client wrappers, reads a port or
// netid out of one event, and puts it into the arguments or expected fields of the next. The
// children, their labels and the log directory are shared state that TearDown uses to collect
// output, stop the processes and read their logs. A server has to come first because clients need
// its real port, and waiting for one client's player before starting the next fixes the join
// order.
class NetProcesses : public ::testing::Test {
protected:
    // The label names the log file, so two children of one test need different labels. The
    // duration is appended last and the app keeps the last value it parses, so a --duration passed
    // in args would be overridden by 20.
    ChildProcess& Start(const std::string& label, std::vector<std::string> args) {
        args.push_back("--duration");
        args.push_back("20");
        // Held by pointer so that the references handed to tests stay valid when a later Start
        // makes the vector grow.
        children.push_back(std::make_unique<ChildProcess>(BinaryDir() / "tests" / "net-test-app", args,
                                                          logs.Path() / (label + ".log")));
        // Labels and children are filled in step; TearDown matches output to names by index.
        labels.push_back(label);
        return *children.back();
    }
    /// A server started with port 0; returns its real port.
    std::string StartServer(const std::string& label, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--server", "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        ChildProcess& server = Start(label, args);
        const auto started = server.WaitFor("server_started");
        // Not ASSERT, which can't be used in a function that returns a value. The test goes on
        // with port "0", which still parses as a number, and fails at its next wait.
        EXPECT_TRUE(started) << "server did not start";
        return started ? ChildProcess::Field(*started, "port") : "0";
    }
    ChildProcess& StartClient(const std::string& name, const std::string& port,
                              const std::string& script = "idle") {
        return Start(name, {"--client", "--port", port, "--name", name, "--script", script});
    }
    /// Waits for the client's own player and returns its NetId.
    static std::string OwnNetId(ChildProcess& client) {
        const auto local = client.WaitFor("local_player");
        // On failure the id becomes "?", which matches no printed netid, so later waits fail
        // instead of matching the wrong object.
        EXPECT_TRUE(local) << "no local player";
        return local ? ChildProcess::Field(*local, "netid") : "?";
    }

    // Works in two passes. Stdout lines live in the ChildProcess objects and must be copied before
    // those are destroyed, while the stderr logs are read only after the processes have ended.
    void TearDown() override {
        std::vector<std::string> stdoutOf;
        for (auto& child : children) {
            child->Pump();
            std::string text;
            for (const std::string& line : child->Lines()) text += line + "\n";
            stdoutOf.push_back(std::move(text));
        }
        children.clear();  // kills whatever still runs, so its stderr is complete
        for (size_t i = 0; i < labels.size(); ++i) {
            std::ifstream err(logs.Path() / (labels[i] + ".log"));
            std::stringstream text;
            text << err.rdbuf();
            // Sanitizer builds: a report in a child is a failure even when the events looked right.
            if (text.str().find("runtime error:") != std::string::npos ||
                text.str().find("AddressSanitizer") != std::string::npos)
                ADD_FAILURE() << labels[i] << " reported a sanitizer error:\n" << text.str();
        }
        // Passing tests stay quiet. A sanitizer report found above already counts as a failure, so
        // its output is printed here too.
        if (!HasFailure()) return;
        for (size_t i = 0; i < labels.size(); ++i) {
            std::cerr << "---- " << labels[i] << " stdout\n" << stdoutOf[i];
            std::ifstream err(logs.Path() / (labels[i] + ".log"));
            std::cerr << "---- " << labels[i] << " stderr\n" << err.rdbuf() << "\n";
        }
    }

    // Declared before children, so it is destroyed after them and the directory object outlives
    // the processes that log into it.
    TempDir logs;
    std::vector<std::unique_ptr<ChildProcess>> children;
    std::vector<std::string> labels;
};

TEST_F(NetProcesses, JoinStateCallsAndListsReachTheRightClients) {
    const std::string port = StartServer("server");
    ChildProcess& bob = StartClient("bob", port);
    // Bob must be in the game before alice starts, or he could miss her spawn at score 0 and her
    // announcement.
    OwnNetId(bob);
    ChildProcess& alice = StartClient("alice", port, "score");
    const std::string aliceId = OwnNetId(alice);
    const std::string id = "netid=" + aliceId;

    ASSERT_TRUE(alice.WaitFor("spawn", {id, "local=1", "name=alice", "score=0"}));
    // The score script sends one command for 5 points. The server replies "well done 5", and the
    // app prints spaces as underscores.
    ASSERT_TRUE(alice.WaitFor("target", {id, "text=well_done_5"}));
    ASSERT_TRUE(alice.WaitFor("score", {id, "score=5"})) << "delta state runs the hook";
    ASSERT_TRUE(alice.WaitFor("list", {id, "op=0", "index=0", "count=1"}));

    ASSERT_TRUE(bob.WaitFor("spawn", {id, "local=0", "name=alice"}));
    ASSERT_TRUE(bob.WaitFor("rpc", {id, "text=scored_alice_5"}));
    // Checked after the announcement has arrived: the server sends the target call first, so a
    // stray one would have been printed by now.
    EXPECT_FALSE(bob.Has("target")) << "the target call went to alice only";
    ASSERT_TRUE(bob.WaitFor("score", {id, "score=5"}));

    // A late joiner gets the state as it is now, in the spawn.
    ChildProcess& carol = StartClient("carol", port);
    // Alice's single command took her from 0 to 5 points and added one medal, so the spawn itself
    // has to carry both numbers.
    ASSERT_TRUE(carol.WaitFor("spawn", {id, "local=0", "name=alice", "score=5", "medals=1"}));
    EXPECT_FALSE(carol.Has("score", {id})) << "the initial state runs no hook";
}

TEST_F(NetProcesses, CommandsFromAClientThatDoesNotOwnTheObjectAreDropped) {
    ChildProcess* server = nullptr;
    const std::string port = StartServer("server");
    // StartServer returns only the port, so the server is picked up here while it is still the
    // last child.
    server = children.back().get();
    ChildProcess& alice = StartClient("alice", port);
    const std::string aliceId = OwnNetId(alice);
    ChildProcess& mallory = StartClient("mallory", port, "forge");
    const std::string malloryId = OwnNetId(mallory);
    ASSERT_TRUE(mallory.WaitFor("forged", {"netid=" + aliceId}));
    // Sent after the forged command: once its result is back, the forgery has been dealt with.
    ASSERT_TRUE(mallory.WaitFor("score", {"netid=" + malloryId, "score=1"}));
    // The server echoes its log as events from a frame callback, so the warning may show up
    // slightly after mallory's own result.
    ASSERT_TRUE(server->WaitFor("log_warning", {}, 2));
    EXPECT_TRUE(server->WaitFor("command", {"netid=" + malloryId, "points=1"}, 1));
    EXPECT_FALSE(server->Has("command", {"netid=" + aliceId}));
    EXPECT_FALSE(mallory.Has("score", {"netid=" + aliceId}));
    // A command for someone else's object is dropped without ending the sender's connection,
    // unlike the malformed message in the garbage test.
    EXPECT_FALSE(mallory.Has("client_error"));
    bool warned = false;
    // Searches the whole output, since the warning waited for above could be a different one. The
    // underscores again stand for spaces in the log text.
    for (const std::string& line : server->Lines())
        warned = warned || line.find("dropped_command_Avatar::OnCmdScore") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(NetProcesses, ALeavingClientsPlayerIsDestroyedOnTheOthers) {
    const std::string port = StartServer("server");
    ChildProcess& server = *children.back();
    ChildProcess& alice = StartClient("alice", port);
    OwnNetId(alice);
    ChildProcess& bob = StartClient("bob", port, "leave");
    const std::string bobId = OwnNetId(bob);
    // Alice has to know bob's player before its despawn can be observed.
    ASSERT_TRUE(alice.WaitFor("spawn", {"netid=" + bobId}));
    ASSERT_TRUE(bob.WaitFor("leaving"));
    // The client quits from its stop callback with code 0; running into its time limit would give
    // 2.
    EXPECT_EQ(bob.WaitExit(5), 0);
    ASSERT_TRUE(server.WaitFor("server_disconnect"));
    ASSERT_TRUE(alice.WaitFor("despawn", {"netid=" + bobId}));
}

TEST_F(NetProcesses, AClientBeyondTheConnectionLimitGetsError4) {
    const std::string port = StartServer("server", {"--max-connections", "1"});
    ChildProcess& alice = StartClient("alice", port);
    // Makes sure alice holds the only slot before bob tries to connect.
    OwnNetId(alice);
    ChildProcess& bob = StartClient("bob", port);
    ASSERT_TRUE(bob.WaitFor("client_error", {"code=4"}));
    EXPECT_EQ(bob.WaitExit(5), 0);
    EXPECT_FALSE(bob.Has("client_connect"));
    EXPECT_FALSE(alice.Has("client_error"));
}

TEST_F(NetProcesses, AHostsOwnClientSharesTheServersObjects) {
    ChildProcess& host = Start("host", {"--host", "--port", "0", "--name", "hostess"});
    const auto started = host.WaitFor("server_started");
    ASSERT_TRUE(started);
    const auto hostLocal = host.WaitFor("local_player", {"server=1"});
    // server=1 on a local player can only come from a process that is server and client at once.
    ASSERT_TRUE(hostLocal) << "the host's player is the server's own object";
    const std::string hostId = ChildProcess::Field(*hostLocal, "netid");
    ASSERT_TRUE(host.WaitFor("spawn", {"netid=" + hostId, "local=1", "server=1", "name=hostess"}));

    ChildProcess& alice = StartClient("alice", ChildProcess::Field(*started, "port"), "score");
    const std::string aliceId = OwnNetId(alice);
    // The same netid seen from a plain client: neither its own player nor a server object.
    ASSERT_TRUE(alice.WaitFor("spawn", {"netid=" + hostId, "local=0", "server=0", "name=hostess"}));
    ASSERT_TRUE(host.WaitFor("spawn", {"netid=" + aliceId, "local=0", "server=1", "name=alice"}));
    ASSERT_TRUE(host.WaitFor("command", {"netid=" + aliceId, "points=5"}));
    ASSERT_TRUE(host.WaitFor("rpc", {"netid=" + aliceId, "text=scored_alice_5"}))
        << "the host's client runs client calls";
    ASSERT_TRUE(alice.WaitFor("target", {"netid=" + aliceId}));
    // Safe to check now, because alice has received the target call that belongs to her
    // connection.
    EXPECT_FALSE(host.Has("target"));
}

TEST_F(NetProcesses, DiscoveryFindsABroadcastingProcess) {
    ChildProcess& listener = Start("listener", {"--discovery-listen", "--discovery-port", "0"});
    const auto listening = listener.WaitFor("discovery_listening");
    ASSERT_TRUE(listening);
    const std::string port = ChildProcess::Field(*listening, "port");
    // Listens on the port the first listener was given, so this also covers two processes sharing
    // one discovery port.
    ChildProcess& second = Start("second", {"--discovery-listen", "--discovery-port", port});
    ASSERT_TRUE(second.WaitFor("discovery_listening"));
    Start("broadcaster", {"--discovery-broadcast", "--discovery-port", port, "--data", "room42"});
    EXPECT_TRUE(listener.WaitFor("discovered", {"from=127.0.0.1", "data=room42"}));
    EXPECT_TRUE(second.WaitFor("discovered", {"from=127.0.0.1", "data=room42"}));
}

TEST_F(NetProcesses, GarbageDatagramsAndBadMessagesLeaveTheServerServing) {
    const std::string port = StartServer("server");
    ChildProcess& server = *children.back();
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A fixed seed makes each run send the same bytes.
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        uint8_t junk[200];
        // Takes bits 16 to 23 of the generator state because the low bits of such a generator
        // repeat after short periods. The unsigned arithmetic wraps by design.
        for (uint8_t& b : junk) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        // Lengths run from 1 to 200 bytes and then start over: i=199 sends 200 bytes, i=200 sends
        // 1.
        sendto(s, junk, 1 + i % sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(s);

    ChildProcess& mallory = StartClient("mallory", port, "garbage");
    ASSERT_TRUE(mallory.WaitFor("garbage_sent"));
    ASSERT_TRUE(mallory.WaitFor("client_error", {"code=5"}));
    ASSERT_TRUE(server.WaitFor("server_disconnect"));

    // A full score round by a fresh client shows that the server still accepts joins and runs
    // commands.
    ChildProcess& alice = StartClient("alice", port, "score");
    ASSERT_TRUE(alice.WaitFor("target", {"text=well_done_5"}));
    EXPECT_FALSE(server.WaitExit(0)) << "the server is still running";
}

TEST_F(NetProcesses, SceneObjectsAreMatchedBySceneId) {
    const std::string port = StartServer("server", {"--scene", "net_test_arena"});
    ChildProcess& server = *children.back();
    const auto spawned = server.WaitFor("scene_spawned");
    ASSERT_TRUE(spawned);
    ChildProcess& alice = StartClient("alice", port);
    ASSERT_TRUE(alice.WaitFor("client_scene", {"scene=net_test_arena"}));
    // Both ids must equal the server's. The client's own board starts without a title, so round_1
    // proves that the server's state reached the matched object.
    ASSERT_TRUE(
        alice.WaitFor("scene_object", {"sceneid=" + ChildProcess::Field(*spawned, "sceneid"),
                                       "netid=" + ChildProcess::Field(*spawned, "netid"), "title=round_1"}));
    OwnNetId(alice);
}

}  // namespace
}  // namespace arena::testing
