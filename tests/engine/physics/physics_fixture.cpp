/*
 * Holds the one registration of PhysicsRecorder, outside the shared header.
 */
#include "tests/engine/physics/physics_fixture.h"

namespace arena::testing {
ARENA_REGISTER(PhysicsRecorder)
}
