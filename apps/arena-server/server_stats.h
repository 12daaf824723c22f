#pragma once
// ServerStats: one event=stats line a second for load and soak runs: frames run and their work
// time (mean and worst, without the frame loop's sleep; how many took over 16 ms, half a frame,
// the goal for a frame's 99th percentile), the socket's traffic in the second
// (ENet's byte counts, headers included), connections, players and characters.

#include <cstdint>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class ServerStats : public SceneComponent {
    ARENA_OBJECT(ServerStats, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;

protected:
    void OnFrame() override;

private:
    double windowStart = -1;  ///< unscaled time the current second began
    int frames = 0;
    double frameSeconds = 0;
    double worstFrame = 0;
    int overBudget = 0;
    uint64_t sentAtStart = 0;  ///< the server socket's totals at the window's start
    uint64_t receivedAtStart = 0;
};

}  // namespace server
}  // namespace arena
