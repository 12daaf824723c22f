/*
 * Runs a two-way fade on a canvas group's alpha. FadeIn and FadeOut just set flags, the later call
 * replacing the earlier, and OnFrame does the work: it resets the alpha on a fade's first frame,
 * eases it towards the target, then snaps, records the state and raises the event and authored
 * calls.
 */
#include "src/ui/ui_black_fade.h"

#include <algorithm>

#include "engine/base/time.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/canvas_group.h"

namespace arena {

void UIBlackFade::Describe(Fields<UIBlackFade>& f) {
    f("blackFade", &UIBlackFade::blackFade);
    f("fadeInSpeed", &UIBlackFade::fadeInSpeed);
    f("fadeOutSpeed", &UIBlackFade::fadeOutSpeed);
    f("prepareFadeOutOnStart", &UIBlackFade::prepareFadeOutOnStart);
    f("fadeOutOnStart", &UIBlackFade::fadeOutOnStart);
    f("onFadeInCalls", &UIBlackFade::onFadeInCalls);
    f("onFadeOutCalls", &UIBlackFade::onFadeOutCalls);
}

ARENA_REGISTER(UIBlackFade)

ARENA_CALLS(UIBlackFade) {
    calls("FadeIn", &UIBlackFade::FadeIn);
    calls("FadeOut", &UIBlackFade::FadeOut);
}

void UIBlackFade::ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    out.emplace_back("onFadeInCalls", &onFadeInCalls);
    out.emplace_back("onFadeOutCalls", &onFadeOutCalls);
}

void UIBlackFade::OnCreate() {
    // Either flag starts the overlay black, so fadeOutOnStart needs no prepareFadeOutOnStart
    // beside it.
    if (CanvasGroup* g = blackFade.Get()) g->alpha = (prepareFadeOutOnStart || fadeOutOnStart) ? 1.f : 0.f;
}

void UIBlackFade::OnStart() {
    if (fadeOutOnStart) FadeOut();
}

void UIBlackFade::FadeIn() {
    isInitFadeIn = false;
    isFadeIn = true;
    isFadeOut = false;
}

void UIBlackFade::FadeOut() {
    isInitFadeOut = false;
    isFadeIn = false;
    isFadeOut = true;
}

void UIBlackFade::OnFrame() {
    CanvasGroup* g = blackFade.Get();
    // Without a canvas group a requested fade makes no progress and its completion event is not
    // raised.
    if (!g || (!isFadeIn && !isFadeOut)) return;
    // Unscaled time keeps the fade running while the game's time scale is zero.
    const float dt = Time::UnscaledDeltaTime();
    if (isFadeIn) {
        if (!isInitFadeIn) {
            isInitFadeIn = true;
            g->alpha = 0;
            g->blocksPointer = true;
        }
        // Each frame covers a share of the remaining distance, so the fade slows as it nears black
        // and needs the 0.95 cut-off to finish. At speed 5 and 0.02 s frames the share is 0.1, and
        // the alpha passes 0.95 on frame 29, after about 0.58 s. The clamp stops a long frame from
        // overshooting.
        g->alpha += (1 - g->alpha) * std::clamp(fadeInSpeed * dt, 0.f, 1.f);
        if (g->alpha >= 0.95f) {
            g->alpha = 1;
            isFadeIn = false;
            state = FadeState::FadeInDone;
            // Copied before the event, so a listener that changes the list does not alter the
            // calls run for this fade.
            std::vector<UiCall> calls = onFadeInCalls;
            onFadeIn();
            InvokeCalls(calls, *this);
        }
        isFadeOut = false;
    } else {
        if (!isInitFadeOut) {
            isInitFadeOut = true;
            g->alpha = 1;
            g->blocksPointer = true;
        }
        g->alpha += (0 - g->alpha) * std::clamp(fadeOutSpeed * dt, 0.f, 1.f);
        if (g->alpha <= 0.05f) {
            g->alpha = 0;
            // Clicks pass again only once the overlay is clear; until then the fade keeps blocking
            // them.
            g->blocksPointer = false;
            isFadeOut = false;
            state = FadeState::FadeOutDone;
            std::vector<UiCall> calls = onFadeOutCalls;
            onFadeOut();
            InvokeCalls(calls, *this);
        }
        isFadeIn = false;
    }
}

}  // namespace arena
