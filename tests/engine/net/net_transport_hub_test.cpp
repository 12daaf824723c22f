/*
 * Drives a transport hub through its in-process pair, with no sockets and no manager. Each test
 * opens a pair with recorded events for both sides, and Poll delivers what has been queued, so
 * nothing is seen until it runs. The server side must be added with AddConnection before the hub's
 * sends reach it. Together the tests cover closing the pair during delivery, counting and
 * dispatching messages, and choosing who receives a send.
 */
#include "engine/net/net_transport_hub.h"

#include "engine/wire/net_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace arena {
namespace {

using Events = std::vector<std::string>;

// The events one side of a hub's pair raised, as text.
TransportEvents Record(Events& events, const std::string& side) {
    TransportEvents e;
    // The side's name is captured by value: callers pass a literal, and the temporary string made
    // from it is gone before the first Poll.
    e.onConnected = [&events, side](NetConnection&) { events.push_back(side + " connected"); };
    e.onReceived = [&events, side](NetConnection&, NetChannel, std::span<const uint8_t>) {
        events.push_back(side + " got a packet");
    };
    e.onDisconnected = [&events, side](NetConnection&, DisconnectReason reason) {
        events.push_back(side + " lost: " + DisconnectReasonText(reason));
    };
    return e;
}

constexpr MessageId Ping = FirstGameMessageId;

TEST(NetTransportHub, APairRetiredInsideItsOwnPollReachesNobodyAfterwards) {
    NetTransportHub hub;
    Events events;
    TransportEvents server = Record(events, "server");
    // Replaces the recording handler, so it has to log the connect itself. It then closes the pair
    // while the hub is still delivering that pair's events.
    server.onConnected = [&](NetConnection&) {
        events.push_back("server connected");
        hub.RetireLocalPair();
    };
    hub.OpenLocalPair(server, Record(events, "client"));
    hub.Poll();
    hub.Poll();
    // The client's connect was queued in the same Poll, behind the server's.
    EXPECT_EQ(events, (Events{"server connected"}));
    EXPECT_FALSE(hub.HasLocalPair());
    EXPECT_EQ(hub.ClientSide(), nullptr);
}

TEST(NetTransportHub, AClientMessageIsTalliedAndOneThatDoesNotReadLeavesTheServer) {
    NetTransportHub hub;
    Events events;
    TransportEvents client = Record(events, "client");
    // Packets go on to the hub's client dispatch, which counts them and runs the registered
    // handler. The recording handler would only note that they came.
    client.onReceived = [&](NetConnection& c, NetChannel, std::span<const uint8_t> packet) {
        hub.DispatchClient(c, packet);
    };
    hub.OpenLocalPair(Record(events, "server"), client);
    // Reads four bytes, so the second message below, with a body of one byte, runs out of data.
    hub.ClientHandlers().Register(Ping, [](NetConnection&, NetReader& r) { r.ReadUInt32(); });
    NetConnection* serverSide = hub.LocalServerSide();
    ASSERT_NE(serverSide, nullptr);
    hub.AddConnection(*serverSide);
    hub.Poll();

    NetWriter& w = hub.MessageWriter();
    WriteMessage(w, Ping, [](NetWriter& body) { body.WriteUInt32(7); });
    EXPECT_EQ(hub.SendToAll(w.Bytes(), NetChannel::Reliable), 1);
    WriteMessage(w, Ping, [](NetWriter& body) { body.WriteUInt8(7); });  // too short for its handler
    EXPECT_EQ(hub.SendToAll(w.Bytes(), NetChannel::Reliable), 1);
    // Two rounds: one to deliver the messages, and another for the disconnect that the bad one
    // causes.
    hub.Poll();
    hub.Poll();

    const auto& tally = hub.ClientReceivedTally();
    ASSERT_TRUE(tally.contains(Ping));
    EXPECT_EQ(tally.at(Ping).messages, 2u);
    // The two-byte message id counts as well: 2 + 4 for the first and 2 + 1 for the second, which
    // is tallied although its handler failed to read it.
    EXPECT_EQ(tally.at(Ping).bytes, 6u + 3u);
    const std::string left = "client lost: " + DisconnectReasonText(DisconnectReason::BadMessage);
    EXPECT_NE(std::find(events.begin(), events.end(), left), events.end());
}

TEST(NetTransportHub, SendToReadySkipsUnreadyAndTheHostsOwnClientUnlessAsked) {
    NetTransportHub hub;
    Events events;
    hub.OpenLocalPair(Record(events, "server"), Record(events, "client"));
    NetConnection* serverSide = hub.LocalServerSide();
    ASSERT_NE(serverSide, nullptr);
    hub.AddConnection(*serverSide);
    const uint8_t packet[] = {1, 2, 3};
    EXPECT_EQ(hub.SendToReady(packet, NetChannel::Reliable, true), 0);  // not ready yet
    serverSide->isReady = true;
    // The connection is ready now, but this pair is the host's own client and the flag leaves it
    // out, so the count is zero.
    EXPECT_EQ(hub.SendToReady(packet, NetChannel::Reliable, false), 0);
    EXPECT_EQ(hub.SendToReady(packet, NetChannel::Reliable, true), 1);
    // The last argument names a connection to skip, here the only one there is.
    EXPECT_EQ(hub.SendToReady(packet, NetChannel::Reliable, true, serverSide->Id()), 0);
    EXPECT_TRUE(hub.RemoveConnection(*serverSide));
    // A second removal finds nothing and says so.
    EXPECT_FALSE(hub.RemoveConnection(*serverSide));
}

}  // namespace
}  // namespace arena
