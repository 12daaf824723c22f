/*
 * Runs the ENet server and client against each other over loopback sockets, with a few tests that
 * work on bare ENet structs or raw UDP sockets instead. The fixture owns one server and a list of
 * clients, and callbacks write what each end sees into a Seen record. Nothing moves by itself:
 * Pump polls and flushes both sides on the test's own thread until a condition holds, so the
 * records need no locks. The server has to be started before a client is added, because clients
 * connect to the port that it reports. Expectations are then checked against the records, the
 * traffic totals and the captured log.
 */
#include "engine/base/log.h"
#include "engine/net/enet_client.h"
#include "engine/net/enet_connection.h"
#include "engine/net/enet_server.h"
#include "engine/net/message_handlers.h"
#include "tests/support/connect_flooder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace arena {
namespace {

using Clock = std::chrono::steady_clock;

// What one transport end has seen.
struct Seen {
    // Ids rather than pointers, so a test asks server.Find for the connection and gets null once
    // it is gone.
    std::vector<NetConnectionId> connected;
    std::vector<std::string> received;
    std::vector<DisconnectReason> disconnected;

    // The callbacks hold a pointer to this record, so it must stay at its address and alive while
    // a transport may still call them.
    TransportEvents Events() {
        TransportEvents e;
        e.onConnected = [this](NetConnection& c) { connected.push_back(c.Id()); };
        e.onReceived = [this](NetConnection&, NetChannel ch, std::span<const uint8_t> b) {
            // The channel number goes in front of the text: "move" on the unreliable channel is
            // kept as "1:move", "welcome" on the reliable one as "0:welcome".
            received.push_back(std::to_string(static_cast<int>(ch)) + ":" + std::string(b.begin(), b.end()));
        };
        e.onDisconnected = [this](NetConnection&, DisconnectReason r) { disconnected.push_back(r); };
        return e;
    }
};

// A null connection gives false instead of a crash, so the result of Find or Connection() can be
// passed straight in. The size comes from the string and no terminator is sent.
bool SendText(NetConnection* c, NetChannel channel, const std::string& text) {
    return c != nullptr &&
           c->Send(channel, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

class EnetTransport : public ::testing::Test {
protected:
    // The address has to be in the environment before any server starts. The last argument of 1
    // replaces a value that the shell may already have set.
    void SetUp() override {
        setenv("ARENA_BIND_ADDRESS", "127.0.0.1", 1);
        server.events = serverSeen.Events();
    }

    void StartServer(int maxConnections = 4, float timeoutSeconds = 5) {
        EnetServerSettings settings;
        settings.maxConnections = maxConnections;
        settings.timeoutSeconds = timeoutSeconds;
        StartServer(settings);
    }
    // Port 0 lets the system pick a free port, whatever the caller had put in the settings, so
    // tests running side by side do not fight over one. A failed ASSERT leaves this helper but not
    // the test that called it.
    void StartServer(EnetServerSettings settings) {
        settings.port = 0;
        ASSERT_TRUE(server.Start(settings));
        ASSERT_NE(server.Port(), 0);
    }

    // Held through a unique_ptr, so the transport, the record and the callbacks' pointer to it
    // keep their addresses when the list grows.
    struct Client {
        EnetClient transport;
        Seen seen;
    };

    // Begins the connect and returns at once; the handshake goes on in later Pump calls. The
    // returned reference stays good while more clients are added.
    Client& AddClient(float timeoutSeconds = 5, float connectTimeoutSeconds = 2) {
        clients.push_back(std::make_unique<Client>());
        Client& c = *clients.back();
        // Set before Connect, so that no event of the attempt can come before there is a callback
        // for it.
        c.transport.events = c.seen.Events();
        EnetClientSettings settings;
        settings.timeoutSeconds = timeoutSeconds;
        settings.connectTimeoutSeconds = connectTimeoutSeconds;
        EXPECT_TRUE(c.transport.Connect("127.0.0.1", server.Port(), settings));
        return c;
    }

    /// Polls and flushes everything until done() or the time runs out; returns done().
    bool Pump(const std::function<bool()>& done, double seconds = 3, bool pollServer = true) {
        // Taken as a double, so callers can ask for fractions such as 0.005 seconds. With a
        // condition that is always false, Pump is simply a way to let time pass while both sides
        // are served.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            // Leaving the server out makes it fall silent while its socket stays open.
            if (pollServer) {
                server.Poll();
                server.Flush();
            }
            // Callbacks run inside these polls, so a callback must not add clients to the list or
            // take any away: the loop is still walking it.
            for (auto& c : clients) {
                c->transport.Poll();
                c->transport.Flush();
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more look, for a condition that depends on time or that came true in the last round.
        return done();
    }

    // Waits for both ends, since one can see the connection before the other does. The server's
    // count is taken after AddClient but before any poll, so the new client cannot be in it yet,
    // and earlier clients do not satisfy the wait.
    Client& ConnectedClient() {
        Client& c = AddClient();
        const size_t before = serverSeen.connected.size();
        EXPECT_TRUE(Pump([&] { return c.transport.IsConnected() && serverSeen.connected.size() > before; }));
        return c;
    }

    EnetServer server;
    Seen serverSeen;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(EnetTransport, ServerOnPortZeroBindsTheEnvironmentAddressAndReportsItsPort) {
    StartServer();
    EXPECT_EQ(server.BoundAddress(), "127.0.0.1");
    EnetServer second;
    EnetServerSettings taken;
    // Started directly and not through StartServer, which would put port 0 in place of the taken
    // one.
    taken.port = server.Port();
    LogCapture log;
    EXPECT_FALSE(second.Start(taken));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "could not listen"));
}

TEST_F(EnetTransport, ExchangesOnBothChannelsInOrder) {
    StartServer();
    Client& c = ConnectedClient();
    NetConnection* atServer = server.Find(serverSeen.connected.at(0));
    ASSERT_NE(atServer, nullptr);
    // rfind with position 0 tests for a prefix; the client's own port is picked by the system and
    // differs from run to run.
    EXPECT_EQ(atServer->Address().rfind("127.0.0.1:", 0), 0u);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(SendText(c.transport.Connection(), NetChannel::Reliable, std::to_string(i)));
    EXPECT_TRUE(SendText(c.transport.Connection(), NetChannel::Unreliable, "move"));
    EXPECT_TRUE(SendText(atServer, NetChannel::Reliable, "welcome"));
    // 20 numbers and "move" make 21 at the server; "welcome" is the one message the other way.
    ASSERT_TRUE(Pump([&] { return serverSeen.received.size() == 21 && c.seen.received.size() == 1; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(serverSeen.received[i], "0:" + std::to_string(i));
    EXPECT_EQ(serverSeen.received[20], "1:move");
    EXPECT_EQ(c.seen.received[0], "0:welcome");
    EXPECT_EQ(server.ConnectionCount(), 1);
    // The server's totals count packets as they were sent, both channels alike.
    const NetTraffic& traffic = server.Traffic();
    EXPECT_EQ(traffic.messagesIn, 21u);
    // The numbers 0 to 9 take one byte each and 10 to 19 two, so 10 + 20 + 4 for "move" gives 34
    // bytes. The channel prefix in the record is added by Seen and is not part of the traffic.
    EXPECT_EQ(traffic.bytesIn, 10 * 1 + 10 * 2 + std::string("move").size());
    EXPECT_EQ(traffic.messagesOut, 1u);
    EXPECT_EQ(traffic.bytesOut, std::string("welcome").size());
    // The client counts its end the same way, and each socket's own totals hold those packets
    // and ENet's framing and acknowledgements around them.
    const NetTraffic& atClient = c.transport.Traffic();
    EXPECT_EQ(atClient.messagesIn, 1u);
    EXPECT_EQ(atClient.bytesIn, traffic.bytesOut);
    EXPECT_EQ(atClient.messagesOut, 21u);
    EXPECT_EQ(atClient.bytesOut, traffic.bytesIn);
    for (const NetTraffic* t : {&traffic, &atClient}) {
        EXPECT_GT(t->socketBytesIn, t->bytesIn);
        EXPECT_GT(t->socketBytesOut, t->bytesOut);
    }
}

// ENet's own totals are 32 bits wide; the drain carries them on in 64.
TEST(EnetSocketTotals, DrainCarriesEnetsCountersPastTheir32Bits) {
    // Value-initialised, so every counter starts at zero; no socket is opened, since the drain is
    // tested on the struct alone.
    auto host = std::make_unique<ENetHost>();
    NetTraffic traffic;
    host->totalSentData = 0xFFFFFFF0u;
    host->totalReceivedData = 7;
    DrainSocketTotals(*host, traffic);
    // The drain must clear what it took, or the next one would add the same bytes again.
    EXPECT_EQ(host->totalSentData, 0u) << "ENet counts on from zero";
    host->totalSentData = 0x20;
    DrainSocketTotals(*host, traffic);
    // 0xFFFFFFF0 from the first drain plus 0x20 from the second is 0x100000010, just past what 32
    // bits hold. The 7 received bytes appear once after two drains, so that counter is cleared as
    // well.
    EXPECT_EQ(traffic.socketBytesOut, 0x100000010u);
    EXPECT_EQ(traffic.socketBytesIn, 7u);
}

// ENet doubles the wait before each repeat of a lost reliable packet without a bound; the cap keeps
// a packet lost a few times in a row from holding the ordered stream for many seconds.
TEST(EnetResendWait, TheWaitBeforeARepeatIsCappedAndThePeerLooksAgainInTime) {
    ENetPeer peer{};
    // A zeroed list has null links; clearing makes it point to itself, which the inserts below
    // need.
    enet_list_clear(&peer.sentReliableCommands);
    peer.roundTripTime = 150;
    peer.roundTripTimeVariance = 25;  // a resend time of 250 ms, so the cap is the floor of 500 ms
    // Sized once and never grown, because the list links the elements by address.
    std::vector<ENetOutgoingCommand> sent(3);
    const enet_uint32 waits[] = {16000, 300, 4000};  // a packet lost five times, a fresh one, another
    for (size_t i = 0; i < sent.size(); ++i) {
        sent[i].sentTime = 1000;
        sent[i].roundTripTimeout = waits[i];
        enet_list_insert(enet_list_end(&peer.sentReliableCommands), &sent[i]);
    }
    // The time at which the peer would next look for expired packets, set here by the longest
    // wait: 17000.
    peer.nextTimeout = 1000 + 16000;
    CapResendWait(peer);
    EXPECT_EQ(sent[0].roundTripTimeout, MaxResendWaitFloorMs);
    EXPECT_EQ(sent[1].roundTripTimeout, 300u) << "a shorter wait stays";
    EXPECT_EQ(sent[2].roundTripTimeout, MaxResendWaitFloorMs);
    // 1000 + 500 = 1500. Were it left at 17000, the shortened waits would run out long before the
    // peer looked at them.
    EXPECT_EQ(peer.nextTimeout, 1000 + MaxResendWaitFloorMs);
    peer.roundTripTime = 900;  // a slow link: twice its resend time
    sent[0].roundTripTimeout = 16000;
    CapResendWait(peer);
    // The resend time is now 900 + 4 * 25 = 1000 ms, and twice that, 2000, is above the floor, so
    // 16000 becomes 2000 and not 500.
    EXPECT_EQ(sent[0].roundTripTimeout, 2u * (900 + 4 * 25));
}

// One way of ending a connection and what each end must be told. When serverEvent is false the
// server must raise no event, and serverSees is not looked at.
struct CloseCase {
    const char* name;
    std::function<void(EnetServer&, NetConnection& atServer, NetConnection& atClient)> close;
    DisconnectReason clientSees;
    bool serverEvent;
    DisconnectReason serverSees;
};

TEST_F(EnetTransport, TheReasonOfAClosingEndReachesTheOtherEnd) {
    // The first case carries a bare number through to both ends unchanged. In the third the client
    // gives None, and both ends must report Closed. The case that stops the server comes last, so
    // the others share one running server.
    const std::vector<CloseCase> cases = {
        {"server kicks with a game code",
         [](EnetServer&, NetConnection& s, NetConnection&) {
             s.Disconnect(static_cast<DisconnectReason>(101));
         },
         static_cast<DisconnectReason>(101), true, static_cast<DisconnectReason>(101)},
        {"server drops a bad sender",
         [](EnetServer&, NetConnection& s, NetConnection&) { s.Disconnect(DisconnectReason::BadMessage); },
         DisconnectReason::BadMessage, true, DisconnectReason::BadMessage},
        {"client leaves without a reason",
         [](EnetServer&, NetConnection&, NetConnection& c) { c.Disconnect(DisconnectReason::None); },
         DisconnectReason::Closed, true, DisconnectReason::Closed},
        {"server stops", [](EnetServer& server, NetConnection&, NetConnection&) { server.Stop(); },
         DisconnectReason::ServerStopped, false, DisconnectReason::None},
    };
    for (const CloseCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Assigned in place, so the server's callbacks go on writing to the same record.
        serverSeen = {};
        if (!server.IsRunning()) StartServer();
        // A copy, as the totals go on counting over all the cases; each case is judged by the
        // difference it makes.
        const NetTraffic before = server.Traffic();
        Client& c = ConnectedClient();
        NetConnection* atServer = server.Find(serverSeen.connected.back());
        ASSERT_NE(atServer, nullptr);
        k.close(server, *atServer, *c.transport.Connection());
        // In the last case Pump goes on polling a server that has been stopped, so Poll and Flush
        // have to put up with that. Clients of earlier cases are still in the list and are polled
        // too.
        ASSERT_TRUE(Pump([&] {
            return !c.seen.disconnected.empty() && (!k.serverEvent || !serverSeen.disconnected.empty());
        }));
        EXPECT_EQ(c.seen.disconnected, std::vector<DisconnectReason>{k.clientSees});
        const NetTraffic& after = server.Traffic();
        if (k.serverEvent) {
            EXPECT_EQ(serverSeen.disconnected, std::vector<DisconnectReason>{k.serverSees});
            // dropped is indexed by slot, and ReasonSlot turns the reason into that index.
            const size_t slot = NetTraffic::ReasonSlot(k.serverSees);
            EXPECT_EQ(after.dropped[slot], before.dropped[slot] + 1) << "counted under its reason";
        } else {
            EXPECT_TRUE(serverSeen.disconnected.empty());
            EXPECT_EQ(after.dropped, before.dropped) << "the server's own stop is not a drop";
        }
        EXPECT_EQ(c.transport.Connection(), nullptr);
        EXPECT_EQ(server.ConnectionCount(), 0);
    }
}

TEST_F(EnetTransport, ClientBeyondTheLimitIsToldServerFullAndItsSlotStaysFree) {
    StartServer(1);
    Client& first = ConnectedClient();
    LogCapture log;
    Client& second = AddClient();
    ASSERT_TRUE(Pump([&] { return !second.seen.disconnected.empty(); }));
    EXPECT_EQ(second.seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::ServerFull});
    EXPECT_EQ(DisconnectReasonText(second.seen.disconnected[0]), "server full");
    // The refusal is between the transports: the server's record still shows just the first
    // client, with no connect or disconnect for the second.
    EXPECT_EQ(serverSeen.connected.size(), 1u);
    EXPECT_TRUE(serverSeen.disconnected.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "server full"));
    EXPECT_TRUE(first.transport.IsConnected());
    // A refused client counts as dropped, though the layer above never saw it; the server ends
    // the peer once the client acknowledged the refusal.
    const size_t full = NetTraffic::ReasonSlot(DisconnectReason::ServerFull);
    EXPECT_TRUE(Pump([&] { return server.Traffic().dropped[full] == 1; }));

    first.transport.Connection()->Disconnect(DisconnectReason::Closed);
    // The slot is free once the server has seen the first client leave. Without this wait the
    // third could arrive while the limit of 1 is still reached and be refused as well.
    ASSERT_TRUE(Pump([&] { return serverSeen.disconnected.size() == 1; }));
    Client& third = ConnectedClient();
    EXPECT_TRUE(third.transport.IsConnected());
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(EnetTransport, SilentServerSurfacesAsTimeoutAtTheClient) {
    StartServer();
    Client& c = AddClient(0.3f);
    // Not ConnectedClient, which would add a client with the default timeout of 5 seconds instead
    // of 0.3.
    ASSERT_TRUE(Pump([&] { return c.transport.IsConnected() && !serverSeen.connected.empty(); }));
    // The server stops answering; only the client is polled from here on.
    const auto start = Clock::now();
    ASSERT_TRUE(Pump([&] { return !c.seen.disconnected.empty(); }, 3, false));
    EXPECT_EQ(c.seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::Timeout});
    // A loose bound for slow machines, yet below the default of 5 seconds, so it shows that the
    // client's own setting of 0.3 is used.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A client that dies without a word (a killed process) is let go once it has been silent for the
// timeout, not after ENet's doubling resend waits have run on past it.
TEST_F(EnetTransport, ASilentClientIsDroppedAtTheServersTimeout) {
    constexpr float kTimeout = 1.5f;
    StartServer(4, kTimeout);
    Client& c = ConnectedClient();
    // Busy both ways for a moment, as in a match, then the client goes quiet.
    NetConnection* atServer = server.Find(serverSeen.connected.at(0));
    ASSERT_NE(atServer, nullptr);
    // About 20 * 0.01 = 0.2 seconds of reliable traffic in both directions, so that ENet has
    // measured round trips and the server has recently heard from the client when it goes quiet.
    for (int i = 0; i < 20; ++i) {
        SendText(atServer, NetChannel::Reliable, "state");
        SendText(c.transport.Connection(), NetChannel::Reliable, "input");
        Pump([] { return false; }, 0.01);
    }
    // No goodbye: the client is never polled again, so nothing more comes from it.
    const std::unique_ptr<Client> dead = std::move(clients.back());
    clients.pop_back();
    const auto silentFrom = Clock::now();
    // The server keeps sending, as it does to every player.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (serverSeen.disconnected.empty() && Clock::now() < deadline) {
        // Looked up anew in each round and not kept as a pointer, because the connection goes away
        // during this loop and Find then gives null.
        if (NetConnection* s = server.Find(serverSeen.connected.at(0)))
            SendText(s, NetChannel::Reliable, "state");
        Pump([] { return false; }, 0.03);
    }
    const double waited = std::chrono::duration<double>(Clock::now() - silentFrom).count();
    EXPECT_EQ(serverSeen.disconnected, std::vector<DisconnectReason>{DisconnectReason::Timeout});
    EXPECT_GE(waited, kTimeout - 0.3) << "a client that answered lately is not dropped early";
    // With a timeout of 1.5 the drop must fall between 1.2 and 1.7 seconds after the last poll of
    // the client.
    EXPECT_LE(waited, kTimeout + 0.2);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(EnetTransport, UnansweredConnectEndsAsConnectFailedWithoutConnecting) {
    // A bound UDP port that never answers.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The port was left at 0, so bind picked one; this reads it back into the same struct. Nothing
    // ever reads from the socket, but it has to stay bound, since a closed port could be reported
    // as unreachable, which is not the silence wanted here.
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);

    EnetClient client;
    Seen seen;
    client.events = seen.Events();
    EnetClientSettings settings;
    settings.connectTimeoutSeconds = 0.2f;
    ASSERT_TRUE(client.Connect("127.0.0.1", ntohs(address.sin_port), settings));
    // This client is not in the fixture's list and no server is running, so it is polled by hand
    // instead of by Pump.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (seen.disconnected.empty() && Clock::now() < deadline) {
        client.Poll();
        client.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(silent);
    // The failure must come as a single disconnect event with no connect event before it.
    EXPECT_TRUE(seen.connected.empty());
    EXPECT_EQ(seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::ConnectFailed});
    EXPECT_EQ(client.Connection(), nullptr);
}

TEST_F(EnetTransport, GarbageDatagramsAtTheServerPortDoNotDisturbAConnectedClient) {
    StartServer();
    Client& c = ConnectedClient();
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A fixed seed, so each run sends the same bytes and a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> datagram;
    for (int i = 0; i < 300; ++i) {
        // Every third datagram is tiny: for i = 0, 3, 6 and 9 the sizes are 0, 3, 6 and 0, so
        // empty ones are sent too. The others have up to 1399 bytes.
        datagram.resize(i % 3 == 0 ? i % 9 : random() % 1400);
        for (uint8_t& b : datagram) b = static_cast<uint8_t>(random());
        if (i % 5 == 0 && datagram.size() >= 4)
            datagram[0] = datagram[1] = 0;  // peer id 0, like a real header
        sendto(raw, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Lets the server read between bursts; otherwise the socket's buffer could fill and much
        // of the noise would be lost before it got there.
        if (i % 50 == 0) Pump([] { return false; }, 0.005);
    }
    close(raw);
    EXPECT_TRUE(SendText(c.transport.Connection(), NetChannel::Reliable, "still here"));
    ASSERT_TRUE(Pump([&] { return !serverSeen.received.empty(); }));
    EXPECT_EQ(serverSeen.received.back(), "0:still here");
    // The way back is tried as well, so the connection is known to work in both directions after
    // the noise.
    EXPECT_TRUE(SendText(server.Find(serverSeen.connected[0]), NetChannel::Reliable, "me too"));
    ASSERT_TRUE(Pump([&] { return !c.seen.received.empty(); }));
    EXPECT_TRUE(serverSeen.disconnected.empty());
    EXPECT_TRUE(c.seen.disconnected.empty());
    EXPECT_EQ(serverSeen.connected.size(), 1u);
}

TEST_F(EnetTransport, ServerDropsTheSenderOfAnUnknownMessageAndKeepsServingOthers) {
    StartServer();
    MessageHandlers handlers;
    std::vector<std::string> chat;
    handlers.Register(10001, [&](NetConnection&, NetReader& r) { chat.push_back(r.ReadString()); });
    // Replaces the callback from SetUp, so serverSeen.received stays empty in this test. Connects
    // are still recorded, which ConnectedClient relies on.
    server.events.onReceived = [&](NetConnection& from, NetChannel, std::span<const uint8_t> packet) {
        if (!handlers.Dispatch(from, packet).Ok()) from.Disconnect(DisconnectReason::BadMessage);
    };
    Client& bad = ConnectedClient();
    Client& good = ConnectedClient();
    NetWriter w;
    WriteMessage(w, 4242, [](NetWriter& body) { body.WriteUInt8(1); });
    LogCapture log;
    bad.transport.Connection()->Send(NetChannel::Reliable, w);
    ASSERT_TRUE(Pump([&] { return !bad.seen.disconnected.empty(); }));
    EXPECT_EQ(bad.seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::BadMessage});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown message id 4242"));

    // The same writer is used again. The packet must hold the new message alone; with 4242 still
    // in front, the good client would be dropped as well.
    WriteMessage(w, 10001, [](NetWriter& body) { body.WriteString("gg"); });
    good.transport.Connection()->Send(NetChannel::Reliable, w);
    ASSERT_TRUE(Pump([&] { return !chat.empty(); }));
    EXPECT_EQ(chat, std::vector<std::string>{"gg"});
    EXPECT_TRUE(good.transport.IsConnected());
}

// Connects that never acknowledge the server's answer sit half-open in ENet's table: they must
// neither take the players' slots nor stay there.
TEST_F(EnetTransport, HalfOpenConnectsLeaveTheRoomFreeAndGoAfterTheHandshakeTimeout) {
    EnetServerSettings settings;
    settings.maxConnections = 2;
    settings.handshakeTimeoutSeconds = 0.5f;
    StartServer(settings);
    LogCapture log;
    testing::ConnectFlooder flood(
        {.port = server.Port(), .sockets = 20, .perSecond = 10000, .total = 20, .seconds = 3});
    // All 20 have to be waiting before the real client tries, or the test would not show that they
    // leave the 2 player slots alone.
    ASSERT_TRUE(Pump([&] { return server.Traffic().handshakesPending == 20; }, 2));
    const auto since = Clock::now();

    Client& player = ConnectedClient();
    EXPECT_TRUE(player.transport.IsConnected()) << "a real client joins at once";
    EXPECT_EQ(server.ConnectionCount(), 1);
    ASSERT_TRUE(Pump([&] { return server.Traffic().handshakesDropped == 20; }, 2));
    const double held = std::chrono::duration<double>(Clock::now() - since).count();
    // Counted from when the last of them was seen, so the timeout of 0.5 has 0.4 seconds to spare
    // for polling and for the real client's connect.
    EXPECT_LE(held, 0.5 + 0.4);
    EXPECT_EQ(server.Traffic().handshakesPending, 0);
    EXPECT_EQ(flood.Answered(), 20u) << "each was a real half-open peer";
    // Said at once, and then once a second at most however many go.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "half-open connects: "));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "silent for 0.5 s without completing the handshake"));
    // One line for all 20, so a flood of connects does not become a flood of log lines.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(serverSeen.disconnected.empty());
    EXPECT_EQ(server.Traffic().dropped, NetTraffic{}.dropped) << "they never were connections";
}

// A client whose handshake answer was lost repeats its connect; one whose acknowledgement of it
// was lost takes itself for connected and sends to its peer. Either is kept past the handshake
// timeout while it goes on; silent, it goes.
TEST_F(EnetTransport, AHalfOpenPeerWhoseClientIsStillAtItOutlastsTheHandshakeTimeout) {
    struct Case {
        const char* name;
        bool repeatsConnect;
    };
    for (const Case& k : {Case{"repeats its connect", true}, Case{"sends to its peer", false}}) {
        SCOPED_TRACE(k.name);
        EnetServerSettings settings;
        settings.handshakeTimeoutSeconds = 0.4f;
        // A new server for each case, stopped at the end of the loop, so that the raw socket's
        // peer is again number 0, which toPeer addresses.
        StartServer(settings);
        const uint64_t droppedBefore = server.Traffic().handshakesDropped;  // totals outlive a stop
        const int raw = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.Port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        uint8_t connect[52];
        testing::ConnectFlooder::WriteConnect(connect, 0x1234abcd, 0, 2);
        // Peer 0 (the first free slot of a fresh server) with the sent-time flag, then a ping.
        const uint8_t toPeer[] = {0x80, 0x00, 0x00, 0x00, 0x85, 0xFF, 0x00, 0x01};
        auto send = [&](const uint8_t* bytes, size_t size) {
            sendto(raw, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        };
        send(connect, sizeof connect);
        ASSERT_TRUE(Pump([&] { return server.Traffic().handshakesPending == 1; }, 1));
        // Six rounds of 0.2 seconds make 1.2, three times the timeout of 0.4, while each gap
        // between packets stays below it. Each round ends with a send, so the peer has just been
        // heard from when it is checked.
        for (int i = 0; i < 6; ++i) {
            Pump([] { return false; }, 0.2);
            if (k.repeatsConnect)
                send(connect, sizeof connect);
            else
                send(toPeer, sizeof toPeer);
        }
        EXPECT_EQ(server.Traffic().handshakesPending, 1) << "kept for 1.2 s while its client goes on";
        EXPECT_EQ(server.Traffic().handshakesDropped, droppedBefore);
        // Nothing is sent from here on, so the timeout runs out and exactly one more handshake is
        // counted as dropped.
        EXPECT_TRUE(Pump([&] { return server.Traffic().handshakesDropped == droppedBefore + 1; }, 1))
            << "silent, it goes";
        close(raw);
        server.Stop();
    }
}

TEST_F(EnetTransport, WhenHalfOpenConnectsFillTheTableTheOnesHeardFromLongestAgoMakeRoom) {
    EnetServerSettings settings;
    settings.maxConnections = 2;
    settings.handshakeSlots = 16;
    settings.handshakeTimeoutSeconds = 30;  // only the lack of room drops them here
    StartServer(settings);
    testing::ConnectFlooder flood({.port = server.Port(), .sockets = 50, .perSecond = 2000, .seconds = 3});
    // More drops than there are sockets. With a timeout of 30 seconds and at most 3 of waiting,
    // they come from peers being pushed out and not from age.
    ASSERT_TRUE(Pump([&] { return server.Traffic().handshakesDropped > 50; }, 3));
    Client& player = ConnectedClient();
    EXPECT_TRUE(player.transport.IsConnected()) << "a real client still finds a slot";
    // However many connects arrive, the waiting ones are bounded by the handshake slots, the
    // player slots and the spare ones together.
    EXPECT_LE(server.Traffic().handshakesPending, 16 + 2 + EnetServerSettings::DefaultSpareSlots);
}

// A server that stops (a fleet server after its match, an operator's stop) must not lose the last
// messages it queued: they go out and are acknowledged before the stop, within the drain's bound.
TEST_F(EnetTransport, AStopWithADrainDeliversWhatWasQueuedFirstAndWaitsNoLongerThanItsBound) {
    StartServer();
    Client& live = ConnectedClient();
    ConnectedClient();  // never polled again: a client that died
    ASSERT_EQ(serverSeen.connected.size(), 2u);
    // Nothing is pumped after these sends, so 50 messages for each client are still waiting when
    // Stop is called.
    for (const NetConnectionId id : serverSeen.connected)
        for (int i = 0; i < 50; ++i)
            SendText(server.Find(id), NetChannel::Reliable, "end " + std::to_string(i));
    // The live client answers on a thread of its own while Stop serves the server; the dead one
    // is never polled again.
    std::atomic<bool> done{false};
    std::thread answering([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!done && Clock::now() < deadline) {
            live.transport.Poll();
            live.transport.Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    LogCapture log;
    const auto stopAt = Clock::now();
    // Blocks this thread for up to one second, which is why the live client needs another to
    // acknowledge from.
    server.Stop(DisconnectReason::ServerStopped, 1.0f);
    const double took = std::chrono::duration<double>(Clock::now() - stopAt).count();
    done = true;
    // The live client's record has no lock, so it must not be read before the thread that fills it
    // has ended.
    answering.join();

    ASSERT_EQ(live.seen.received.size(), 50u) << "everything queued before the stop arrived";
    EXPECT_EQ(live.seen.received.back(), "0:end 49");
    EXPECT_EQ(live.seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::ServerStopped});
    EXPECT_GE(took, 0.9) << "the dead client is waited for up to the bound";
    EXPECT_LE(took, 2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "1 of 2 clients did not acknowledge the stop within 1.0 s"));
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(serverSeen.disconnected.empty()) << "the stop raises no events";
}

TEST_F(EnetTransport, StoppingInsideAnEventEndsThePollSafely) {
    StartServer();
    Client& c = ConnectedClient();
    // Stop is called from within server.Poll, which must then leave its event loop without
    // touching the peers that are gone. A second message is sent so that there may be more to
    // deliver when the first one stops the server.
    server.events.onReceived = [&](NetConnection&, NetChannel, std::span<const uint8_t>) { server.Stop(); };
    SendText(c.transport.Connection(), NetChannel::Reliable, "one");
    SendText(c.transport.Connection(), NetChannel::Reliable, "two");
    // The client does the same inside its own Poll. The reason is recorded first, as Pump waits
    // for it.
    c.transport.events.onDisconnected = [&](NetConnection&, DisconnectReason r) {
        c.seen.disconnected.push_back(r);
        c.transport.Stop();
    };
    ASSERT_TRUE(Pump([&] { return !c.seen.disconnected.empty(); }));
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(c.seen.disconnected, std::vector<DisconnectReason>{DisconnectReason::ServerStopped});
}

}  // namespace
}  // namespace arena
