#pragma once
// ConnectFlooder: a hostile sender of half-open connects. From many UDP sockets of its own it sends
// ENet CONNECT datagrams, written byte by byte from the protocol's layout (no ENet code), to a port
// on 127.0.0.1 and never acknowledges the server's answer, so every connect the server takes sits
// half-open. It reads the answers (VERIFY_CONNECT) to tell how long the server kept answering a
// connect. It runs on a thread of its own, stops by itself, and can address nothing but the loopback.

#include <atomic>
#include <cstdint>
#include <thread>

namespace arena::testing {

struct ConnectFloodSettings {
    uint16_t port = 0;     ///< the server's UDP port on 127.0.0.1
    int sockets = 200;     ///< source ports, used in turn
    int perSecond = 1000;  ///< connects a second over all sockets
    int total = 0;         ///< connects in all, then the sender only listens; 0 = no limit
    double seconds = 5;    ///< the run stops by itself after this
};

class ConnectFlooder {
public:
    explicit ConnectFlooder(const ConnectFloodSettings& settings);
    ~ConnectFlooder();
    ConnectFlooder(const ConnectFlooder&) = delete;
    ConnectFlooder& operator=(const ConnectFlooder&) = delete;

    /// Waits until the run has stopped.
    void Join();
    /// Connects the kernel accepted so far.
    uint64_t Sent() const { return sent.load(); }
    /// Connects the server answered at least once.
    uint64_t Answered() const { return answered.load(); }
    /// Seconds from a connect to the last answer the server sent for it, the longest of all: how
    /// long the server held on to a peer that never completed its handshake.
    double LongestAnswerSeconds() const { return longestAnswerMs.load() / 1000.0; }

    /// One CONNECT datagram as a client sends its first: the 4-byte header (the "no peer yet" id
    /// with the sent-time flag, the sent time) and the 48-byte connect command asking for
    /// `channels` channels, all fields big-endian.
    static void WriteConnect(uint8_t (&datagram)[52], uint32_t connectId, uint16_t sentTime,
                             uint32_t channels);

private:
    void Run(ConnectFloodSettings settings);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> answered{0};
    std::atomic<int64_t> longestAnswerMs{0};
    std::thread thread;
};

}  // namespace arena::testing
