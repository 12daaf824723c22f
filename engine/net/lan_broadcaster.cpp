/*
 * Sends discovery packets through one non-blocking UDP socket to a destination fixed by Open.
 * Broadcast encodes each packet into a writer it reuses, and a failed send leaves the socket open
 * so that the next call can try again.
 */
#include "engine/net/lan_broadcaster.h"

#include "engine/base/log.h"
#include "engine/net/net_address.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace arena {

LanBroadcaster::~LanBroadcaster() {
    Close();
}

bool LanBroadcaster::Open(const LanBroadcastSettings& openSettings) {
    Close();
    settings = openSettings;
    const std::string address = ResolveBroadcastAddress(settings.address);
    destinationAddress = {};
    destinationAddress.sin_family = AF_INET;
    destinationAddress.sin_port = htons(settings.port);
    if (inet_pton(AF_INET, address.c_str(), &destinationAddress.sin_addr) != 1) {
        Log::Error("[LanBroadcaster] broadcast address '{}' is not a numeric IPv4 address", address);
        return false;
    }
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Without SO_BROADCAST the system refuses to send to an address such as 255.255.255.255.
    if (socket < 0 || setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        // Logged before Close(), which could overwrite errno.
        Log::Error("[LanBroadcaster] cannot open a broadcast socket: {}", std::strerror(errno));
        Close();
        return false;
    }
    destination = address + ":" + std::to_string(settings.port);
    sendFailing = false;
    return true;
}

void LanBroadcaster::Close() {
    if (socket >= 0) ::close(socket);
    // Marks the socket closed, so a repeated Close() is harmless and Open and the destructor can
    // call it unconditionally.
    socket = -1;
}

bool LanBroadcaster::Broadcast(std::string_view data) {
    if (!IsOpen()) return false;
    // LanBroadcastPacket::Read enforces the same limit, so listeners would reject anything longer.
    if (data.size() > LanBroadcastPacket::MaxDataLength) {
        Log::Error("[LanBroadcaster] broadcast data of {} bytes is over the limit of {}; not sent",
                   data.size(), LanBroadcastPacket::MaxDataLength);
        return false;
    }
    LanBroadcastPacket packet{settings.key, settings.version, settings.subVersion, std::string(data)};
    writer.Reset();
    packet.Write(writer);
    const ssize_t sent =
        sendto(socket, writer.Data(), writer.Size(), 0,
               reinterpret_cast<const sockaddr*>(&destinationAddress), sizeof destinationAddress);
    // A full send buffer ends up here too, since the socket does not wait.
    if (sent != static_cast<ssize_t>(writer.Size())) {
        if (!sendFailing)
            Log::Warning("[LanBroadcaster] broadcast to {} failed: {}", destination, std::strerror(errno));
        // Silences the warning until a send succeeds or Open starts afresh.
        sendFailing = true;
        return false;
    }
    sendFailing = false;
    return true;
}

}  // namespace arena
