#pragma once
// Ids of replicated objects.

#include <cstdint>

namespace arena {

/// Id of a replicated object, the same on the server and every client; 0 is empty.
using NetId = uint32_t;

inline constexpr NetId EmptyNetId = 0;

}  // namespace arena
