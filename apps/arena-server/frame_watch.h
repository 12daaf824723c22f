#pragma once
// FrameWatch: while the server's frames take longer than their budget, new clients are refused
// with DisconnectReason::ServerBusy (their client reports "server busy"), so a room past what the
// CPU can serve stops growing instead of slowing down until every player times out. The players
// already in play on. One event=overload line when the state changes (docs/operations.md).

#include "apps/arena-server/frame_budget.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class FrameWatch : public SceneComponent {
    ARENA_OBJECT(FrameWatch, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    FrameBudget budget;

protected:
    void OnFrame() override;
};

}  // namespace server
}  // namespace arena
