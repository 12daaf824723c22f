/*
 * Keeps one interstitial on hand: a request creates an ad, listens for its closing and starts
 * loading it, and that closing triggers the next request.
 */
#include "src/rewards/ad_network_interstitial.h"

#include "src/rewards/ad_network.h"

namespace arena {

AdNetworkInterstitial::AdNetworkInterstitial(std::string app, std::string adUnit)
    : appId(std::move(app)), adUnitId(std::move(adUnit)) {
    if (AdNetwork* network = AdNetwork::Current()) network->Initialize(appId);
}

AdNetworkInterstitial::~AdNetworkInterstitial() = default;

void AdNetworkInterstitial::RequestInterstitial() {
    AdNetwork* network = AdNetwork::Current();
    if (!network) return;
    std::unique_ptr<InterstitialAd> next = network->CreateInterstitial(adUnitId);
    // When no ad is created, the current one and its subscription stay as they were.
    if (!next) return;
    // This move destroys the ad retired one request earlier, not the one that may be raising its
    // closed event now.
    retired = std::move(interstitial);
    if (retired) retired->onAdClosed.Remove(closedSubscription);
    interstitial = std::move(next);
    // Loaded, failed to load, opening and leaving the application need no answer.
    closedSubscription = interstitial->onAdClosed.Add([this] { RequestInterstitial(); });
    interstitial->LoadAd(AdRequest{});
}

void AdNetworkInterstitial::ShowInterstitial() {
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

}  // namespace arena
