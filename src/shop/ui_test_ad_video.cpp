/*
 * Polls the test ad service each frame and mirrors its state on the panel: shown with a countdown
 * and placement while an ad runs, hidden otherwise. Close only asks the service to skip; the panel
 * goes away once OnFrame sees that the ad has stopped.
 */
#include "src/shop/ui_test_ad_video.h"

#include <algorithm>
#include <cmath>

#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/text.h"
#include "src/data/monetization_manager.h"
#include "src/rewards/local_test_ad_service.h"

namespace arena {

void UITestAdVideo::Describe(Fields<UITestAdVideo>& f) {
    f("panel", &UITestAdVideo::panel);
    f("textCountdown", &UITestAdVideo::textCountdown);
    f("textPlacement", &UITestAdVideo::textPlacement);
}

ARENA_REGISTER(UITestAdVideo)

ARENA_CALLS(UITestAdVideo) {
    calls("Close", &UITestAdVideo::Close);
}

LocalTestAdService* UITestAdVideo::Service() {
    MonetizationManager* manager = MonetizationManager::Singleton();
    return manager ? manager->Object().GetComponent<LocalTestAdService>() : nullptr;
}

void UITestAdVideo::Close() {
    if (LocalTestAdService* service = Service(); service && service->IsShowing()) service->Skip();
}

void UITestAdVideo::OnFrame() {
    LocalTestAdService* service = Service();
    const bool showing = service && service->IsShowing();
    // Taken only on the frame the ad is first seen, as the countdown measures from here.
    if (showing && !wasShowing) startedAt = Time::RealTimeSinceStartup();
    wasShowing = showing;
    // A missing service counts as not showing, so the panel is hidden then too.
    if (SceneObject* p = panel.Get(); p && p->ActiveSelf() != showing) p->SetActive(showing);
    if (!showing) return;
    // Rounded up for display: with 5 seconds to show and 3.2 gone, 1.8 are left and the text says
    // 2. The clamp keeps an overrun at 0.
    const double left = std::max(0.0, service->showSeconds - (Time::RealTimeSinceStartup() - startedAt));
    if (Text* t = textCountdown.Get())
        t->SetText("Ends in " + std::to_string(static_cast<int>(std::ceil(left))) + " s");
    if (Text* t = textPlacement.Get()) t->SetText(service->CurrentPlacement());
}

}  // namespace arena
