#pragma once
// UIWatchAdsButton: a button that shows a video ad through the MonetizationManager. It can be
// pressed only while an ad of its placement is ready, so without an ad service it never can.
// A rewarded button grants a reward from the table on a finished view; a custom one leaves the
// reward to whoever follows onShowAdResult.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/ui_call.h"
#include "src/data/monetization_manager.h"

namespace arena {

class Button;
class Text;

enum class WatchAdsButtonType : int32_t { RewardCurrency = 0, Custom = 1 };

class UIWatchAdsButton : public SceneComponent, public UiCallSource {
    ARENA_OBJECT(UIWatchAdsButton, SceneComponent)
public:
    using RemakeShowResult = MonetizationManager::RemakeShowResult;
    using ShowAdResultEvent = Event<RemakeShowResult>;

    std::string adsPlacement;  ///< placement of a Custom button
    WatchAdsButtonType buttonType = WatchAdsButtonType::RewardCurrency;
    ShowAdResultEvent onShowAdResult;
    /// Authored calls after the event, with the result's number (0 Finished, 1 Skipped, ...).
    std::vector<UiCall> onShowAdResultCalls;
    Ref<Button> button;    ///< found on this object when created
    Ref<Text> textStatus;  ///< why the button is off, or how the last view ended
    std::string noAdText = "No ad available right now";
    std::string readyText = "Watch a video for a reward";
    std::string finishedText = "Reward received";
    std::string skippedText = "Closed early: no reward";
    std::string failedText = "The video could not be shown";

    /// The custom placement, or the manager's rewarded one.
    std::string AdsPlacement() const;
    void OnClick();
    void OnShowAdResult(RemakeShowResult result);

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;
    static void Describe(Fields<UIWatchAdsButton>& f);

protected:
    void OnCreate() override;
    /// The button follows the ad's readiness.
    void OnFrame() override;

private:
    bool IsReady() const;
    /// The last view's outcome, kept on the status text until the next ad is ready again.
    std::string lastResultText;
};

}  // namespace arena
