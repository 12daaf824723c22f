/*
 * Registers the replicated test types, declares the pawn's network calls and defines the larger
 * receiving ends, which append a text to the pawn's event list for tests to look up.
 */
#include "tests/engine/net/net_test_objects.h"

#include <algorithm>

namespace arena::testing {

ARENA_REGISTER(TestPawn)
ARENA_REGISTER(TestBadge)
ARENA_REGISTER(TestManager)

ARENA_NET_COMMAND(TestPawn, OnCmdHeal)
ARENA_NET_CLIENT_CALL(TestPawn, RpcShout)
ARENA_NET_TARGET_CALL(TestPawn, TargetTell)
ARENA_NET_CLIENT_CALL(TestPawn, RpcSpark, NetChannel::Unreliable)

void TestPawn::OnCmdHeal(int amount) {
    events.push_back("cmd:" + std::to_string(amount));
    health = health + amount;
}

void TestPawn::TargetTell(int32_t value, Vector3 where) {
    // The cast drops the fraction, so an x of 2.9 is recorded as 2.
    events.push_back("target:" + std::to_string(value) + "@" + std::to_string(static_cast<int>(where.x)));
}

bool TestPawn::Has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace arena::testing
