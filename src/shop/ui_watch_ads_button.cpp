/*
 * Keeps a button's interactable state and status text in step with ad readiness, and turns a click
 * into a request for an ad view. OnCreate hooks OnClick to the button, OnFrame polls readiness,
 * and OnClick hands the manager a handler that leads back to OnShowAdResult. The outcome travels
 * through lastResultText, which OnShowAdResult writes, OnFrame displays and OnClick clears.
 */
#include "src/shop/ui_watch_ads_button.h"

#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace arena {

void UIWatchAdsButton::Describe(Fields<UIWatchAdsButton>& f) {
    f("adsPlacement", &UIWatchAdsButton::adsPlacement);
    f("buttonType", &UIWatchAdsButton::buttonType);
    f("onShowAdResultCalls", &UIWatchAdsButton::onShowAdResultCalls);
    f("textStatus", &UIWatchAdsButton::textStatus);
    f("noAdText", &UIWatchAdsButton::noAdText);
    f("readyText", &UIWatchAdsButton::readyText);
    f("finishedText", &UIWatchAdsButton::finishedText);
    f("skippedText", &UIWatchAdsButton::skippedText);
    f("failedText", &UIWatchAdsButton::failedText);
}

ARENA_REGISTER(UIWatchAdsButton)

ARENA_CALLS(UIWatchAdsButton) {
    calls("OnClick", &UIWatchAdsButton::OnClick);
}

void UIWatchAdsButton::ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    out.emplace_back("onShowAdResultCalls", &onShowAdResultCalls);
}

void UIWatchAdsButton::OnCreate() {
    button.Reset(Object().GetComponent<Button>());
    if (Button* b = button.Get()) b->onClick.Add(this, &UIWatchAdsButton::OnClick);
}

// Without a manager a rewarded button has an empty placement; IsReady tests the manager first and
// so never asks about it.
std::string UIWatchAdsButton::AdsPlacement() const {
    if (buttonType == WatchAdsButtonType::Custom) return adsPlacement;
    const MonetizationManager* manager = MonetizationManager::Singleton();
    return manager ? manager->rewardVideoPlacement : "";
}

bool UIWatchAdsButton::IsReady() const {
    const MonetizationManager* manager = MonetizationManager::Singleton();
    return manager && manager->IsAdsReady(AdsPlacement());
}

void UIWatchAdsButton::OnFrame() {
    const bool ready = IsReady();
    if (Button* b = button.Get()) b->SetInteractable(ready);
    // A stored outcome takes precedence over both readiness texts until OnClick clears it.
    if (Text* t = textStatus.Get())
        t->SetText(!lastResultText.empty() ? lastResultText : ready ? readyText : noAdText);
}

void UIWatchAdsButton::OnClick() {
    MonetizationManager* manager = MonetizationManager::Singleton();
    if (!manager) return;
    // Cleared before the request, so an outcome reported from inside the show call is not wiped.
    lastResultText.clear();
    // The view may outlast the button, so the handler holds a Ref and checks it when the result
    // comes.
    auto handler = [ref = Ref<UIWatchAdsButton>(this)](RemakeShowResult result) {
        if (UIWatchAdsButton* self = ref.Get()) self->OnShowAdResult(result);
    };
    if (buttonType == WatchAdsButtonType::Custom)
        manager->ShowAd(adsPlacement, handler);
    else
        manager->ShowRewardedAd(handler);
}

void UIWatchAdsButton::OnShowAdResult(RemakeShowResult result) {
    switch (result) {
        case RemakeShowResult::Finished:
            lastResultText = finishedText;
            break;
        case RemakeShowResult::Skipped:
            lastResultText = skippedText;
            break;
        case RemakeShowResult::Failed:
            lastResultText = failedText;
            break;
        case RemakeShowResult::NotReady:
            lastResultText = noAdText;
            break;
    }
    // Event listeners run before the authored calls, which get the result's number as text, "1"
    // for Skipped.
    onShowAdResult(result);
    InvokeCalls(onShowAdResultCalls, *this, std::to_string(static_cast<int32_t>(result)));
}

}  // namespace arena
