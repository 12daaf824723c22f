#pragma once
// What a NetBehaviour sends its commands and calls through; NetManager is the one router.

#include "engine/net/transport.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <span>

namespace arena {

class NetIdentity;

class NetCallRouter {
public:
    /// The writer a call's message is written into; every call reuses it.
    virtual NetWriter& CallWriter() = 0;
    /// Server: queues a client call for every ready client that has the object, the host's own
    /// client included; the count.
    virtual int SendCallToViewers(const NetIdentity& identity, std::span<const uint8_t> packet,
                                  NetChannel channel) = 0;

protected:
    ~NetCallRouter() = default;
};

}  // namespace arena
