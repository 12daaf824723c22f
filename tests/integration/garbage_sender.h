#pragma once
// Sends UDP datagrams of random bytes to a port on 127.0.0.1 from a thread of its own, at a fixed
// rate, for a bounded time. Load runs and flood tests use it to stand for a hostile sender; it
// has no way to address anything but the loopback.

#include <atomic>
#include <cstdint>
#include <thread>

namespace arena::testing {

class GarbageSender {
public:
    /// Starts sending `perSecond` datagrams a second to 127.0.0.1:`port`; stops by itself after
    /// `seconds` (or when the object goes).
    GarbageSender(uint16_t port, int perSecond, double seconds);
    ~GarbageSender();
    GarbageSender(const GarbageSender&) = delete;
    GarbageSender& operator=(const GarbageSender&) = delete;

    /// Waits until the sender has stopped.
    void Join();
    /// Datagrams the kernel accepted so far.
    uint64_t Sent() const { return sent.load(); }

private:
    void Run(uint16_t port, int perSecond, double seconds);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::thread thread;
};

}  // namespace arena::testing
