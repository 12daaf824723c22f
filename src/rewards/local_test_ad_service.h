#pragma once
// LocalTestAdService: a stand-in ad service for development and tests. A view lasts showSeconds
// of real time and then reports Finished; Skip() and Fail() end it early. One view at a time:
// readiness is false while one runs. The desktop client shows a placeholder video while
// IsShowing() is true. Off unless MonetizationAds::useLocalTestAds is set.

#include <string>

#include "engine/base/event.h"
#include "src/rewards/ad_service.h"

namespace arena {

class LocalTestAdService : public AdService {
    ARENA_OBJECT(LocalTestAdService, AdService)
public:
    float showSeconds = 3;  ///< real seconds a view lasts; 0 or less ends in the next frame

    /// A view started (placement name).
    Event<const std::string&> onShowStarted;
    /// A view ended, before its handler runs.
    Event<RemakeShowResult> onShowEnded;

    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string& placement) const override;
    /// A request while not ready reports NotReady at once.
    void Show(const std::string& placement, ShowResultHandler handler) override;

    bool IsInitialized() const { return initialized; }
    bool IsShowing() const { return showing; }
    const std::string& CurrentPlacement() const { return placement; }
    /// Ends the running view as Skipped (the placeholder's close button).
    void Skip();
    /// Ends the running view as Failed.
    void Fail();

    static void Describe(Fields<LocalTestAdService>& f);

protected:
    /// A view cut off by deactivation or destruction still reports (Failed).
    void OnDisable() override;

private:
    TimedRoutine ViewRoutine(float seconds);
    void End(RemakeShowResult result);

    bool initialized = false;
    bool showing = false;
    std::string placement;
    ShowResultHandler handler;
    RoutineHandle routine;
};

}  // namespace arena
