/*
 * Sends UDP datagrams of random bytes to a loopback port at a steady rate, on a thread the
 * constructor starts. The thread ends when its time is up or once the destructor sets the stop
 * flag; Join alone waits out the full time.
 */
#include "tests/integration/garbage_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <vector>

namespace arena::testing {

GarbageSender::GarbageSender(uint16_t port, int perSecond, double seconds)
    : thread([this, port, perSecond, seconds] { Run(port, perSecond, seconds); }) {}

GarbageSender::~GarbageSender() {
    stop = true;
    Join();
}

void GarbageSender::Join() {
    if (thread.joinable()) thread.join();
}

void GarbageSender::Run(uint16_t port, int perSecond, double seconds) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never anything else
    std::mt19937 random(12345);
    std::vector<uint8_t> bytes(64);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Paced in slices of a millisecond, so the rate holds over any short window.
    uint64_t due = 0;
    while (!stop && Clock::now() < end) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The total owed since the start, so a late wake-up is made good: at 2000 per second, 5 ms
        // in, the target is 10, and with 6 done the loop sends 4.
        const auto target = static_cast<uint64_t>(elapsed * perSecond);
        for (; due < target && !stop; ++due) {
            // Gives 8 to 63 bytes, which fits the 64-byte buffer.
            const size_t length = 8 + random() % 56;
            for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(random());
            if (sendto(fd, bytes.data(), length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                sent.fetch_add(1, std::memory_order_relaxed);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
}

}  // namespace arena::testing
