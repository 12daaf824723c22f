#pragma once
// A clean world on the manual clock with the key-value store in a fresh folder, and a
// MonetizationManager with COIN and GEM registered.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "src/data/base_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "src/rewards/ads_reward.h"
#include "src/rewards/monetization_ads.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

class RewardsTest : public EngineTest {
protected:
    enum class Ads {
        None,       ///< no MonetizationAds on the manager's object
        NoService,  ///< MonetizationAds without an ad service
        LocalTest,  ///< MonetizationAds with the local test service turned on
    };
    /// The manager, built inactive so its fields are set before it is created.
    MonetizationManager* CreateManager(Ads ads, std::vector<AdsReward> rewards = {}) {
        SceneObject* object = World::Get().CreateObject("Monetization");
        object->SetActive(false);
        auto* manager = object->AddComponent<MonetizationManager>();
        manager->currencies = {{"COIN", 0, "Coin", "$"}, {"GEM", 0, "Gem", "G"}};
        if (ads != Ads::None) {
            auto* side = object->AddComponent<MonetizationAds>();
            side->useLocalTestAds = ads == Ads::LocalTest;
            side->localTestAdSeconds = 1;
            side->adsRewards = std::move(rewards);
        }
        object->SetActive(true);
        return manager;
    }

    BaseMonetizationSave& Save() { return *MonetizationManager::Save(); }
    int Coins() { return Save().GetCurrency("COIN"); }
    int Gems() { return Save().GetCurrency("GEM"); }
    std::vector<std::string> Bought() { return Save().GetPurchasedItems().itemNames; }

    /// Runs frames of `dt` seconds for `seconds` (manual clock).
    void RunFor(float seconds, float dt = 0.05f) {
        FrameLoop::StepFrames(static_cast<int>(seconds / dt + 0.5f), dt);
    }
};

}  // namespace arena::testing
