/*
 * Collects UDP broadcasts from a port that other listeners can share. Open prepares a non-blocking
 * socket, and each Poll drains it until it is empty or the per-call limit is reached, keeping the
 * packets that parse and match the configured key and version. The rest go to Ignore, which
 * remembers sender addresses across polls to keep the log short. Opening again closes the old
 * socket and forgets those senders.
 */
#include "engine/net/lan_listener.h"

#include "engine/base/log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace arena {
namespace {

// A flood must not hold the frame; the rest waits in the socket buffer.
constexpr int MaxDatagramsPerPoll = 256;
// Bounds the memory spoofed senders can make us spend on log suppression.
constexpr size_t MaxLoggedSenders = 64;

}  // namespace

LanListener::~LanListener() {
    Close();
}

bool LanListener::Open(const LanBroadcastSettings& openSettings) {
    Close();
    settings = openSettings;
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Broadcasts reach only sockets bound to every interface, and reuse lets every listener on
    // the machine share the port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(settings.port);
    socklen_t length = sizeof address;
    // The chain stops at the first failure, so errno still belongs to that call when it is logged.
    // getsockname then overwrites address with what was really bound: with settings.port 0, the
    // port stored below is the one the system picked.
    if (socket < 0 || setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Log::Error("[LanListener] cannot listen on UDP port {}: {}", settings.port, std::strerror(errno));
        Close();
        return false;
    }
    port = ntohs(address.sin_port);
    loggedSenders.clear();
    return true;
}

void LanListener::Close() {
    // 0 is a valid descriptor, so -1 marks the closed state; this also lets Close run repeatedly,
    // as Open and the destructor rely on.
    if (socket >= 0) ::close(socket);
    socket = -1;
    port = 0;
}

std::vector<LanBroadcast> LanListener::Poll() {
    std::vector<LanBroadcast> received;
    if (!IsOpen()) return received;
    uint8_t buffer[2048];
    for (int i = 0; i < MaxDatagramsPerPoll; ++i) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes recvfrom return the full datagram length even when the buffer is
        // shorter. A 3000-byte datagram gives size 3000, above 2048, and is dropped below instead
        // of being parsed cut off.
        const ssize_t size = recvfrom(socket, buffer, sizeof buffer, MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            // EAGAIN or EWOULDBLOCK means the queue is empty, the normal end of a poll. An
            // interrupted call also ends it quietly, and what is left is read next time.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                Log::Warning("[LanListener] receive failed: {}", std::strerror(errno));
            break;
        }
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        if (static_cast<size_t>(size) > sizeof buffer) {
            Ignore(ip, "a datagram too big for a broadcast");
            continue;
        }
        NetReader reader(buffer, static_cast<size_t>(size));
        LanBroadcastPacket packet;
        if (!packet.Read(reader)) {
            Ignore(ip, reader.Error());
        } else if (packet.key != settings.key) {
            Ignore(ip, "a broadcast with another key");
        } else if (packet.version != settings.version) {
            Ignore(ip, "a broadcast of another version");
        } else {
            received.push_back({ip, ntohs(from.sin_port), packet.subVersion, std::move(packet.data)});
        }
    }
    return received;
}

void LanListener::Ignore(const std::string& sender, const char* why) {
    // The size test comes first, so the set stops at 64 addresses and later senders are dropped
    // without a log line. Senders are told apart by address without port, and only the first
    // reason for each is logged.
    if (loggedSenders.size() >= MaxLoggedSenders || !loggedSenders.insert(sender).second) return;
    Log::Warning("[LanListener] ignoring datagrams from {} on port {}: {} (logged once per sender)", sender,
                 port, why);
}

}  // namespace arena
