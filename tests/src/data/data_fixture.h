#pragma once
// A clean world, clean game statics and an empty key-value store in a temp folder for every test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "src/data/aes_key_value_monetization_save.h"
#include "src/data/key_value_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

/// A key of the valid AES-128 length, for tests only.
inline constexpr const char* kTestSalt = "test-salt-16byte";

class DataTest : public EngineTest {
protected:
    static std::vector<InGameCurrencySetting> DefaultCurrencies() {
        return {{"COIN", 100, "Coin", "$"}, {"GEM", 0, "Gem", "G"}};
    }

    /// A manager with `currencies` and a store of type `Store` on its object (none for void, so
    /// the manager picks its default). The object is activated after the fields are set, as a
    /// loaded scene does.
    template <typename Store = void>
    MonetizationManager* CreateManager(std::vector<InGameCurrencySetting> currencies = DefaultCurrencies()) {
        SceneObject* object = SceneObject::Create("Monetization");
        object->SetActive(false);
        auto* manager = object->AddComponent<MonetizationManager>();
        manager->currencies = std::move(currencies);
        if constexpr (std::is_same_v<Store, AesKeyValueMonetizationSave>)
            object->AddComponent<Store>()->salt = kTestSalt;
        else if constexpr (!std::is_void_v<Store>)
            object->AddComponent<Store>();
        object->SetActive(true);
        return manager;
    }

    PrefsStore& Prefs() { return PrefsStore::Default(); }
    BaseMonetizationSave& Save() { return *MonetizationManager::Save(); }
};

}  // namespace arena::testing
