#pragma once
// AdNetworkInterstitial: interstitial ads of the mobile ad network. A closed ad starts loading
// the next one at once. Nothing happens without a network.

#include <memory>
#include <string>

#include "engine/base/event.h"

namespace arena {

class InterstitialAd;

class AdNetworkInterstitial {
public:
    /// Initialises the network (when one is present) with the application id.
    AdNetworkInterstitial(std::string appId, std::string adUnitId);
    ~AdNetworkInterstitial();
    AdNetworkInterstitial(const AdNetworkInterstitial&) = delete;
    AdNetworkInterstitial& operator=(const AdNetworkInterstitial&) = delete;

    /// Replaces the current ad with a new one for the ad unit and loads it.
    void RequestInterstitial();
    /// Shows the current ad if it has loaded.
    void ShowInterstitial();

    InterstitialAd* Current() const { return interstitial.get(); }

private:
    std::string appId;
    std::string adUnitId;
    std::unique_ptr<InterstitialAd> interstitial;
    /// The replaced ad, kept until the next replacement: a request from its own closed event must
    /// not destroy it while that event is being raised.
    std::unique_ptr<InterstitialAd> retired;
    Subscription closedSubscription;
};

}  // namespace arena
