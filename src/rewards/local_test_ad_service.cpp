/*
 * Simulates an ad view with a timed routine and reports one result for each request. Show stores
 * the handler and starts ViewRoutine; the timer, Skip, Fail and OnDisable all finish through End,
 * where the showing flag lets just the first of them through.
 */
#include "src/rewards/local_test_ad_service.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"

namespace arena {

ARENA_REGISTER(AdService)

void LocalTestAdService::Describe(Fields<LocalTestAdService>& f) {
    f("showSeconds", &LocalTestAdService::showSeconds);
}

ARENA_REGISTER(LocalTestAdService)

void LocalTestAdService::Initialize(const std::string& gameId, bool testMode) {
    initialized = true;
    Log::Info("[LocalTestAdService] Ready (views last {}s)", showSeconds);
}

bool LocalTestAdService::IsReady(const std::string&) const {
    return initialized && !showing && IsActiveAndEnabled();
}

void LocalTestAdService::Show(const std::string& placementName, ShowResultHandler showHandler) {
    if (!IsReady(placementName)) {
        if (showHandler) showHandler(RemakeShowResult::NotReady);
        return;
    }
    showing = true;
    placement = placementName;
    handler = std::move(showHandler);
    onShowStarted.Raise(placement);
    // A listener of onShowStarted may already have ended the view through Skip or Fail; a timer
    // started then could cut a later view short.
    if (showing) routine = StartRoutine(ViewRoutine(showSeconds));
}

void LocalTestAdService::Skip() {
    End(RemakeShowResult::Skipped);
}

void LocalTestAdService::Fail() {
    End(RemakeShowResult::Failed);
}

void LocalTestAdService::OnDisable() {
    End(RemakeShowResult::Failed);
}

TimedRoutine LocalTestAdService::ViewRoutine(float seconds) {
    co_await WaitRealSeconds(seconds);
    routine = {};  // ending now; nothing to stop
    End(RemakeShowResult::Finished);
}

void LocalTestAdService::End(RemakeShowResult result) {
    if (!showing) return;
    showing = false;
    if (routine) StopRoutine(std::exchange(routine, {}));
    // The handler leaves the member before anything is called back, so a listener or the handler
    // itself can start a new view without its handler being overwritten or run here.
    ShowResultHandler h = std::move(handler);
    handler = nullptr;
    onShowEnded.Raise(result);
    if (h) h(result);
}

}  // namespace arena
