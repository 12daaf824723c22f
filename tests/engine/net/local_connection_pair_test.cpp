/*
 * Drives both ends of an in-process connection pair by hand and checks the exact order of the
 * events that come out. Both sides write to one shared log, so the order between server and client
 * events is checked as well as the order within a side. Sending only queues data; Poll raises the
 * events, the server side's before the client side's.
 */
#include "engine/net/local_connection_pair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arena {
namespace {

// Every event of both sides, in the order raised, as text.
struct PairLog {
    std::vector<std::string> events;

    // The handlers keep a pointer to this log and their own copy of side, so the log has to
    // outlive the pair. The tests declare it first, which destroys it last.
    TransportEvents For(const std::string& side) {
        TransportEvents e;
        e.onConnected = [this, side](NetConnection&) { events.push_back(side + " connected"); };
        e.onReceived = [this, side](NetConnection&, NetChannel channel, std::span<const uint8_t> bytes) {
            events.push_back(side + " got " + std::string(bytes.begin(), bytes.end()) + " on " +
                             std::to_string(static_cast<int>(channel)));
        };
        e.onDisconnected = [this, side](NetConnection&, DisconnectReason reason) {
            events.push_back(side + " lost: " + DisconnectReasonText(reason));
        };
        return e;
    }
};

bool SendText(NetConnection& c, NetChannel channel, const std::string& text) {
    return c.Send(channel, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

using Events = std::vector<std::string>;

TEST(LocalConnectionPair, ConnectsOnFirstPollThenDeliversInSendOrderAcrossChannels) {
    PairLog log;
    LocalConnectionPair pair;
    pair.serverEvents = log.For("server");
    pair.clientEvents = log.For("client");
    EXPECT_TRUE(SendText(pair.ClientSide(), NetChannel::Reliable, "a"));
    EXPECT_TRUE(SendText(pair.ClientSide(), NetChannel::Unreliable, "b"));
    EXPECT_TRUE(SendText(pair.ClientSide(), NetChannel::Reliable, "c"));
    EXPECT_TRUE(SendText(pair.ServerSide(), NetChannel::Unreliable, "z"));
    EXPECT_TRUE(log.events.empty());
    pair.Poll();
    // The unreliable b stays between the reliable a and c, so the channels share one order. In the
    // log, channel 0 is Reliable and 1 is Unreliable.
    EXPECT_EQ(log.events, (Events{"server connected", "server got a on 0", "server got b on 1",
                                  "server got c on 0", "client connected", "client got z on 1"}));
    EXPECT_NE(pair.ServerSide().Id(), pair.ClientSide().Id());
}

TEST(LocalConnectionPair, WhatAnEventSendsArrivesAtTheNextPoll) {
    PairLog log;
    LocalConnectionPair pair;
    pair.serverEvents = log.For("server");
    pair.clientEvents = log.For("client");
    // Copied first, because the assignment below replaces the handler that writes the log.
    auto serverReceived = pair.serverEvents.onReceived;
    pair.serverEvents.onReceived = [&](NetConnection& c, NetChannel ch, std::span<const uint8_t> bytes) {
        serverReceived(c, ch, bytes);
        SendText(c, NetChannel::Reliable, "reply");
        SendText(pair.ClientSide(), NetChannel::Reliable, "again");  // would loop forever if delivered now
    };
    // Gets the connect events out of the way, so that the comparisons below see data only.
    pair.Poll();
    SendText(pair.ClientSide(), NetChannel::Reliable, "ask");
    log.events.clear();
    pair.Poll();
    EXPECT_EQ(log.events, (Events{"server got ask on 0"}));
    log.events.clear();
    pair.Poll();
    // The client side has its turn after the server handler queued the reply, yet the reply still
    // waited for this second poll.
    EXPECT_EQ(log.events, (Events{"server got again on 0", "client got reply on 0"}));
}

TEST(LocalConnectionPair, DisconnectDeliversEarlierDataThenTheReasonToBothSides) {
    PairLog log;
    LocalConnectionPair pair;
    pair.serverEvents = log.For("server");
    pair.clientEvents = log.For("client");
    pair.Poll();
    log.events.clear();
    SendText(pair.ClientSide(), NetChannel::Reliable, "dropped");  // the closing end stops taking data
    SendText(pair.ServerSide(), NetChannel::Reliable, "bye");
    pair.ServerSide().Disconnect(DisconnectReason::ServerFull);
    EXPECT_FALSE(pair.IsOpen());
    EXPECT_FALSE(pair.ClientSide().IsConnected());
    EXPECT_FALSE(SendText(pair.ClientSide(), NetChannel::Reliable, "late"));
    pair.ClientSide().Disconnect(DisconnectReason::Closed);  // ignored: already closing
    // The second poll shows that each side hears of the loss once.
    pair.Poll();
    pair.Poll();
    EXPECT_EQ(log.events,
              (Events{"server lost: server full", "client got bye on 0", "client lost: server full"}));
}

}  // namespace
}  // namespace arena
