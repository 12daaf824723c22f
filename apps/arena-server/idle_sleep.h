#pragma once
// The dedicated server's frame loop. While anyone is connected it runs frames at the target rate,
// as FrameLoop::Run does. Once nobody has been connected for `emptySeconds` there is nothing to
// simulate for anyone (bots wait for players), so it runs one frame a second and sleeps in
// between until a datagram reaches the game port or the admin console has something: the first
// player's connect wakes it at once and is answered in that frame, and the frames go on at full
// rate from there (the join's round trips are not held back). A stop signal wakes it too.
// The few seconds at full rate first keep a player who just left (a new network, a new map)
// coming back to a running room, and give the frame watch its windows after a start.

#include <functional>
#include <vector>

#include "engine/scene/ref.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

struct IdleSleep {
    Ref<BaseNetworkGameManager> manager;
    /// Seconds between the frames of an empty server (the longest sleep).
    double idleFrameSeconds = 1;
    /// Seconds a server is empty at full rate before it sleeps.
    double emptySeconds = 10;
    /// More descriptors to wake on (the admin console's); may be unset.
    std::function<std::vector<int>()> moreHandles;

    /// Runs frames until Application::Quit; returns the exit code.
    int Run();

private:
    /// Sleeps up to `seconds` or until one of the descriptors can be read; true for the latter.
    bool Wait(double seconds, int gameSocket);
};

}  // namespace server
}  // namespace arena
