#pragma once
// AdService: a rewarded-video advertising service addressed by placement name. A service is a
// component on the MonetizationManager's object; none is there by default, and then no ad is
// ever ready. Results reach the handler on the main thread, exactly once per Show.

#include <string>

#include "engine/scene/scene_component.h"
#include "src/data/monetization_manager.h"

namespace arena {

class AdService : public SceneComponent {
    ARENA_OBJECT(AdService, SceneComponent)
public:
    using RemakeShowResult = MonetizationManager::RemakeShowResult;
    using ShowResultHandler = MonetizationManager::ShowResultHandler;

    /// Once, with the running platform's application id.
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    /// Shows the placement; the handler (may be empty) gets its outcome, possibly within the call.
    virtual void Show(const std::string& placement, ShowResultHandler handler) = 0;
};

}  // namespace arena
