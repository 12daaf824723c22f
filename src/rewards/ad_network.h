#pragma once
// AdNetwork: a mobile ad network addressed by application and ad-unit ids. A platform layer
// installs one with SetCurrent; none is present by default, and then the components that use it
// do nothing. Implementations raise every event on the main thread (forwarding it there if the
// network reports elsewhere); handlers may load and show again but must not destroy the ad whose
// event is being raised.

#include <memory>
#include <string>

#include "engine/base/event.h"

namespace arena {

/// Targeting options of one load; the default request asks for nothing special.
struct AdRequest {};

class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;  ///< the network's message
    Event<> onAdOpening;
    Event<> onAdStarted;
    Event<const std::string&, double> onAdRewarded;  ///< reward type and amount
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void Initialize(const std::string& appId) = 0;
    /// The network's one rewarded-video object; lives as long as the network.
    virtual RewardedVideoAd& RewardedVideo() = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;

    /// The installed network, or null.
    static AdNetwork* Current();
    /// Installs a network (not owned); null removes it.
    static void SetCurrent(AdNetwork* network);
};

}  // namespace arena
