#include "tests/support/connect_flooder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace arena::testing {
namespace {

// The protocol's numbers, as ENet's protocol header lays them out.
constexpr uint16_t kNoPeerId = 0x0FFF;        // the peer id of a datagram from a peer not yet known
constexpr uint16_t kSentTimeFlag = 1u << 15;  // the header carries the 16-bit sent time
constexpr uint16_t kCompressedFlag = 1u << 14;
constexpr uint8_t kAcknowledgeFlag = 1u << 7;  // the command asks for an acknowledgement
constexpr uint8_t kCommandMask = 0x0F;
constexpr uint8_t kAcknowledge = 1, kConnect = 2, kVerifyConnect = 3, kPing = 5;
constexpr size_t kAcknowledgeSize = 8, kVerifyConnectSize = 44, kPingSize = 4;
constexpr size_t kVerifyConnectIdAt = 40;

void Put16(uint8_t*& at, uint16_t value) {
    *at++ = static_cast<uint8_t>(value >> 8);
    *at++ = static_cast<uint8_t>(value);
}

void Put32(uint8_t*& at, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<uint8_t>(value >> shift);
}

uint32_t Get32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

/// The connect ids the server's datagram answers (its VERIFY_CONNECT commands).
std::vector<uint32_t> VerifiedConnects(const uint8_t* data, size_t length) {
    std::vector<uint32_t> ids;
    if (length < 2) return ids;
    const uint16_t word = static_cast<uint16_t>(data[0] << 8 | data[1]);
    if ((word & kCompressedFlag) != 0) return ids;
    size_t at = (word & kSentTimeFlag) != 0 ? 4 : 2;
    while (at + 4 <= length) {
        const uint8_t command = data[at] & kCommandMask;
        size_t size = 0;
        if (command == kAcknowledge)
            size = kAcknowledgeSize;
        else if (command == kPing)
            size = kPingSize;
        else if (command == kVerifyConnect)
            size = kVerifyConnectSize;
        if (size == 0 || at + size > length) break;  // nothing else comes to a half-open peer
        if (command == kVerifyConnect) ids.push_back(Get32(data + at + kVerifyConnectIdAt));
        at += size;
    }
    return ids;
}

}  // namespace

void ConnectFlooder::WriteConnect(uint8_t (&datagram)[52], uint32_t connectId, uint16_t sentTime,
                                  uint32_t channels) {
    uint8_t* at = datagram;
    Put16(at, kNoPeerId | kSentTimeFlag);
    Put16(at, sentTime);
    *at++ = kConnect | kAcknowledgeFlag;
    *at++ = 0xFF;      // channel: none, a connection's own command
    Put16(at, 1);      // reliable sequence number
    Put16(at, 0);      // the sender's own peer id for the answer
    *at++ = 0xFF;      // incoming session: let the server choose
    *at++ = 0xFF;      // outgoing session
    Put32(at, 1400);   // MTU
    Put32(at, 65536);  // window size
    Put32(at, channels);
    Put32(at, 0);     // incoming bandwidth: unlimited
    Put32(at, 0);     // outgoing bandwidth
    Put32(at, 5000);  // packet throttle interval, ms
    Put32(at, 2);     // throttle acceleration
    Put32(at, 2);     // throttle deceleration
    Put32(at, connectId);
    Put32(at, 0);  // connect data
}

ConnectFlooder::ConnectFlooder(const ConnectFloodSettings& settings)
    : thread([this, settings] { Run(settings); }) {}

ConnectFlooder::~ConnectFlooder() {
    stop = true;
    Join();
}

void ConnectFlooder::Join() {
    if (thread.joinable()) thread.join();
}

void ConnectFlooder::Run(ConnectFloodSettings settings) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(settings.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never anything else
    std::vector<int> sockets;
    for (int i = 0; i < std::clamp(settings.sockets, 1, 4000); ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
            close(fd);
            break;
        }
        sockets.push_back(fd);
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    auto msSinceStart = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    std::mt19937 random(std::random_device{}());
    std::unordered_map<uint32_t, int64_t> sentAt;  // connect id -> ms
    std::unordered_set<uint32_t> seen;
    uint8_t datagram[52];
    uint8_t reply[4096];
    uint64_t due = 0, next = 0;
    int64_t readAt = 0;
    const auto limit = settings.total > 0 ? static_cast<uint64_t>(settings.total) : UINT64_MAX;
    // Paced in slices of a millisecond, so the rate holds over any short window.
    while (!stop && Clock::now() < end && !sockets.empty()) {
        const int64_t now = msSinceStart();
        const auto target =
            std::min(limit, static_cast<uint64_t>(now * static_cast<double>(settings.perSecond) / 1000));
        for (; due < target && !stop; ++due) {
            uint32_t id = static_cast<uint32_t>(random());
            while (sentAt.contains(id)) id = static_cast<uint32_t>(random());
            WriteConnect(datagram, id, static_cast<uint16_t>(now), 2);
            const int fd = sockets[next++ % sockets.size()];
            if (sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >
                0) {
                sent.fetch_add(1, std::memory_order_relaxed);
                sentAt.emplace(id, now);
            }
        }
        if (now < readAt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        readAt = now + 10;  // the answers wait in the sockets' buffers meanwhile
        for (const int fd : sockets) {
            for (ssize_t got; (got = recv(fd, reply, sizeof reply, MSG_DONTWAIT)) > 0;) {
                for (const uint32_t id : VerifiedConnects(reply, static_cast<size_t>(got))) {
                    const auto found = sentAt.find(id);
                    if (found == sentAt.end()) continue;
                    if (seen.insert(id).second) answered.fetch_add(1, std::memory_order_relaxed);
                    const int64_t age = msSinceStart() - found->second;
                    if (age > longestAnswerMs.load()) longestAnswerMs = age;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const int fd : sockets) close(fd);
}

}  // namespace arena::testing
