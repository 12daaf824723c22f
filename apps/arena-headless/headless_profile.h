#pragma once
// The profile a headless player joins with: the flags written into the stored profile, which the
// game's join message is then built from (so the join path is the game's own).

#include <string>

#include "apps/arena-headless/headless_options.h"

namespace arena::headless {

/// Writes --name, --body, --head and --weapons into the stored profile (the catalog must have
/// started). False with `error` set, leaving the profile as it was, when an id is not among the
/// catalog's available items or two weapons want the same slot.
bool ApplyProfileFlags(const HeadlessOptions& options, std::string& error);

}  // namespace arena::headless
