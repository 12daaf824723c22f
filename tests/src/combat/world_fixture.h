#pragma once
// A host (server and its own client in one process, on the manual clock) with a small catalog, a
// gameplay manager, characters with bodies that touch triggers, and pickup, power-up and trap
// objects built in the test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/data/in_game_currency.h"
#include "src/data/weapon_data.h"
#include "tests/src/combat/combat_records.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {

class WorldFixture : public EngineTest {
protected:
    void SetUp() override;

    /// A weapon record of the catalog (made before the host starts).
    WeaponData* Weapon(const std::string& name, int32_t position, int32_t maxAmmo = 30,
                       int32_t maxReserve = 90);
    /// The host's network manager, not started yet.
    void MakeHost();
    /// The scene's gameplay manager (after the network manager); `configure` sets its fields
    /// before it is created.
    GameplayManager* MakeGameplay(const std::function<void(GameplayManager&)>& configure = {});
    /// Starts the host (catalog first, when there is none) and waits for its own player, which is
    /// put at `playerAt` with 50 of 100 hit points.
    void StartHost(Vector3 playerAt = {-20, 0, 0});
    CharacterEntity* Player() const;
    /// A server-owned character (a bot when `bot`) at `position` with 100 hit points.
    CharacterEntity* SpawnCharacter(Vector3 position, bool bot = false);

    /// Templates with a one-unit trigger box; registered as spawnable.
    TemplateRef<SceneObject> PickupTemplate(const std::string& name, PickupType type, WeaponData* weapon,
                                            int32_t ammo);
    TemplateRef<SceneObject> PowerUpTemplate(const std::string& name, int32_t hp, int32_t armor, int32_t exp,
                                             std::vector<InGameCurrency> currencies = {});
    /// A clone of `templ` spawned on the host at `position`, through the manager (its templateName set).
    template <typename T>
    T* SpawnAt(const TemplateRef<SceneObject>& templ, Vector3 position, bool pickup);

    /// Moves the character and runs two frames, so the physics sees it there.
    static void MoveTo(CharacterEntity& character, Vector3 position);
    /// Live (not being destroyed) components of type T.
    template <typename T>
    static std::vector<T*> Live();

    static void Frames(int n, float dt = 0.02f) { FrameLoop::StepFrames(n, dt); }

    std::vector<std::unique_ptr<WeaponData>> weapons;
    GameInstance* catalog = nullptr;
    GameplayManager* gameplay = nullptr;
    NetManager* host = nullptr;
    SceneObject* characterTemplate = nullptr;
    SceneObject* botTemplate = nullptr;
};

template <typename T>
T* WorldFixture::SpawnAt(const TemplateRef<SceneObject>& templ, Vector3 position, bool pickup) {
    const size_t before = Live<T>().size();
    pickup ? gameplay->SpawnPickup(templ.Name(), position) : gameplay->SpawnPowerUp(templ.Name(), position);
    const auto all = Live<T>();
    EXPECT_EQ(all.size(), before + 1) << "the manager spawned nothing";
    return all.size() > before ? all.back() : nullptr;
}

template <typename T>
std::vector<T*> WorldFixture::Live() {
    std::vector<T*> out;
    for (T* t : World::Get().FindAllOfType<T>(true))
        if (!t->Object().IsDestroying() && !t->Object().IsTemplate()) out.push_back(t);
    return out;
}

}  // namespace arena::testing
