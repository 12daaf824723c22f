/*
 * Counts ENet's users in an unsynchronised global; a failed initialisation is not counted, so the
 * next user to be constructed tries again.
 */
#include "engine/net/enet_library.h"

#include "engine/base/log.h"

#include <enet/enet.h>

namespace arena {
namespace {

int users = 0;

}  // namespace

EnetLibraryUse::EnetLibraryUse() {
    if (users == 0 && enet_initialize() != 0) {
        Log::Error("[Net] ENet could not be initialised");
        return;
    }
    ++users;
    ok = true;
}

EnetLibraryUse::~EnetLibraryUse() {
    if (!ok) return;
    if (--users == 0) enet_deinitialize();
}

}  // namespace arena
