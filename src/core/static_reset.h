#pragma once
// The game's statics register their resets with the engine's registry.
#include "engine/base/static_reset.h"
