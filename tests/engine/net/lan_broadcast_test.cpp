/*
 * Checks the LAN broadcast packet, its sender and its listener over real UDP sockets. The fixture
 * opens two listeners on one port, so a test can see that each gets its own copy of a broadcast.
 * Datagrams come from a LanBroadcaster or as raw bytes, and Collect polls what arrives into one
 * list per listener. Both sides use the same settings, whose port is known only after the first
 * listener has opened.
 */
#include "engine/base/log.h"
#include "engine/net/lan_broadcaster.h"
#include "engine/net/lan_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace arena {
namespace {

using Bytes = std::vector<uint8_t>;

class LanBroadcast : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback broadcast address keeps the test's packets on this machine.
        setenv("ARENA_LAN_BROADCAST_ADDRESS", "127.255.255.255", 1);
        settings.port = 0;
        settings.key = 77;
        settings.version = 3;
        settings.subVersion = 9;
        // The first listener opens on port 0 and gets a free port. Its number goes back into the
        // settings, so the second listener and later senders use the same one.
        ASSERT_TRUE(first.Open(settings));
        settings.port = first.Port();
        ASSERT_TRUE(second.Open(settings));
    }

    /// Polls both listeners until each has `count` broadcasts or a second has passed.
    void Collect(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // The loop ends as soon as both lists are long enough. A test that wants to show a packet
        // was dropped should therefore send a valid one after it.
        while ((heardFirst.size() < count || heardSecond.size() < count) &&
               std::chrono::steady_clock::now() < deadline) {
            for (auto& b : first.Poll()) heardFirst.push_back(std::move(b));
            for (auto& b : second.Poll()) heardSecond.push_back(std::move(b));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    /// Sends raw bytes to the listeners' port the way a broadcaster would.
    void SendRaw(const Bytes& bytes) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        // Without this option the system refuses to send to a broadcast address.
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(settings.port);
        inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
        sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
    }

    LanBroadcastSettings settings;
    LanListener first;
    LanListener second;
    // Inside the fixture the plain name means the fixture class itself, so the engine's type needs
    // its namespace.
    std::vector<arena::LanBroadcast> heardFirst;
    std::vector<arena::LanBroadcast> heardSecond;
};

TEST_F(LanBroadcast, PacketBytesAreKeyVersionSubVersionThenData) {
    NetWriter w;
    // Numbers go out low byte first: 0x414E5241 becomes 41 52 4E 41. Two bytes each follow for the
    // versions 1 and 2, then the length 2 in one byte and the text, 11 bytes in all.
    LanBroadcastPacket{0x414E5241, 1, 2, "ok"}.Write(w);
    EXPECT_EQ(Bytes(w.Data(), w.Data() + w.Size()),
              (Bytes{0x41, 0x52, 0x4E, 0x41, 0x01, 0x00, 0x02, 0x00, 0x02, 'o', 'k'}));
}

TEST_F(LanBroadcast, EveryListenerOnThePortGetsEachBroadcastWithTheSenderAddress) {
    LanBroadcaster broadcaster;
    settings.address = "127.0.0.255";  // authored address; the environment wins
    ASSERT_TRUE(broadcaster.Open(settings));
    EXPECT_EQ(broadcaster.Destination(), "127.255.255.255:" + std::to_string(settings.port));
    ASSERT_TRUE(broadcaster.Broadcast("{\"roomName\":\"a\"}"));
    ASSERT_TRUE(broadcaster.Broadcast("second"));
    Collect(2);
    for (const auto* heard : {&heardFirst, &heardSecond}) {
        ASSERT_EQ(heard->size(), 2u);
        EXPECT_EQ((*heard)[0].data, "{\"roomName\":\"a\"}");
        EXPECT_EQ((*heard)[1].data, "second");
        EXPECT_EQ((*heard)[0].fromAddress, "127.0.0.1");
        // The system picks the sending port, so the test can only ask that it was filled in.
        EXPECT_NE((*heard)[0].fromPort, 0);
        EXPECT_EQ((*heard)[0].subVersion, 9);
    }
}

TEST_F(LanBroadcast, ForeignAndMalformedDatagramsAreDroppedWithOneLogLinePerSender) {
    LogCapture log;
    auto packet = [](uint32_t key, uint16_t version, const std::string& data) {
        NetWriter w;
        LanBroadcastPacket{key, version, 0, data}.Write(w);
        return Bytes(w.Data(), w.Data() + w.Size());
    };
    SendRaw(packet(78, 3, "other key"));
    SendRaw(packet(77, 4, "other version"));
    // 0x4D is 77, the right key, but the packet ends after the first of the two version bytes.
    SendRaw({0x4D, 0, 0, 0, 3});  // header cut short
    Bytes trailing = packet(77, 3, "x");
    // One byte beyond a complete packet makes it malformed; the rest of it would be accepted.
    trailing.push_back(0);
    SendRaw(trailing);
    SendRaw(packet(77, 3, std::string(LanBroadcastPacket::MaxDataLength + 1, 'x')));
    SendRaw(packet(77, 3, "valid"));
    Collect(1);
    ASSERT_EQ(heardFirst.size(), 1u);
    ASSERT_EQ(heardSecond.size(), 1u);
    EXPECT_EQ(heardFirst[0].data, "valid");
    // Five bad datagrams reach each listener, ten drops in all, though every one came from a
    // socket of its own.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);  // one per listener, not one per datagram
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "another key"));
}

TEST_F(LanBroadcast, BroadcasterRefusesDataOverTheLimit) {
    LanBroadcaster broadcaster;
    ASSERT_TRUE(broadcaster.Open(settings));
    LogCapture log;
    // The limit itself is allowed: one byte more is refused with an error and not sent, while
    // exactly MaxDataLength goes through and arrives whole.
    EXPECT_FALSE(broadcaster.Broadcast(std::string(LanBroadcastPacket::MaxDataLength + 1, 'x')));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "over the limit"));
    EXPECT_TRUE(broadcaster.Broadcast(std::string(LanBroadcastPacket::MaxDataLength, 'x')));
    Collect(1);
    ASSERT_EQ(heardFirst.size(), 1u);
    EXPECT_EQ(heardFirst[0].data.size(), LanBroadcastPacket::MaxDataLength);
}

}  // namespace
}  // namespace arena
