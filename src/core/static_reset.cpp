/*
 * Keeps a list of reset callbacks and runs them in the order they were added.
 */
#include "src/core/static_reset.h"

#include <vector>

namespace arena {
namespace {
// Built on first call, so Add works even during another source file's static initialisation.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

bool StaticResets::Add(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
    return true;
}

void StaticResets::RunAll() {
    for (auto& r : Resets()) r();
}

}  // namespace arena
