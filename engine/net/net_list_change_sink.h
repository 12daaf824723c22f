#pragma once
// Where a synced list's operations go on the server: one ListChange message to the clients that
// have the list's object (the host's own client shares the server's list and gets none).

#include "engine/wire/net_writer.h"

#include <cstdint>
#include <span>

namespace arena {

class NetIdentity;

class NetListChangeSink {
public:
    /// The writer a list change is written into; every change reuses it.
    virtual NetWriter& ListChangeWriter() = 0;
    virtual void SendListChange(const NetIdentity& identity, std::span<const uint8_t> packet) = 0;

protected:
    ~NetListChangeSink() = default;
};

}  // namespace arena
