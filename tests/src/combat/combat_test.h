/*
 * Builds the small world a combat test runs in, with server and clients as separate NetManagers in
 * one process. SetUp makes one character template, and every manager made here registers it as its
 * player template, so a join produces a character on both sides. The fixture owns the data records
 * while catalogs and characters refer to them by raw pointer. Build in the order records, catalog,
 * gameplay manager, server, clients: later steps use what earlier ones made, and a client needs
 * the port of a running server.
 */
#pragma once
// What the combat tests share: records owned by the test, a catalog, a gameplay manager, and a
// server (with clients when asked) over loopback that spawns characters from one template.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "tests/src/combat/combat_records.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {

// The first id is the slot's default weapon, the second the one it holds now; fields not passed
// here keep their defaults.
inline EquippedWeapon Slot(std::string defaultId, std::string weaponId, int32_t ammo, int32_t reserve) {
    EquippedWeapon slot;
    slot.defaultId = std::move(defaultId);
    slot.weaponId = std::move(weaponId);
    slot.currentAmmo = ammo;
    slot.currentReserveAmmo = reserve;
    return slot;
}

class CombatTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        characterTemplate = World::Get().CreateTemplate("Fighter");
        characterTemplate->AddComponent<NetIdentity>();
        characterTemplate->AddComponent<CharacterEntity>();
    }

    // T must derive from DataAsset. The returned pointer stays valid until the fixture is
    // destroyed: when the vector grows it moves the unique_ptrs, not the records they own.
    template <typename T>
    T* Item(const std::string& name) {
        auto item = std::make_unique<T>();
        item->SetName(name);
        T* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }
    WeaponData* Weapon(const std::string& name, int32_t position, int32_t maxAmmo = 30,
                       int32_t maxReserve = 90) {
        WeaponData* w = Item<WeaponData>(name);
        w->equipPosition = position;
        w->maxAmmo = maxAmmo;
        w->maxReserveAmmo = maxReserve;
        return w;
    }
    /// A catalog whose fields `configure` sets before it is created, as a loaded scene does.
    GameInstance* MakeCatalog(const std::function<void(GameInstance&)>& configure = {}) {
        SceneObject* object = SceneObject::Create("catalog");
        object->SetActive(false);
        auto* catalog = object->AddComponent<GameInstance>();
        if (configure) configure(*catalog);
        object->SetActive(true);
        return catalog;
    }
    GameplayManager* MakeGameplay(const std::function<void(GameplayManager&)>& configure = {}) {
        SceneObject* object = SceneObject::Create("gameplay");
        // Inactive until configured, so that the manager becomes active with the fields
        // `configure` has set.
        object->SetActive(false);
        object->AddComponent<NetIdentity>();
        auto* manager = object->AddComponent<GameplayManager>();
        if (configure) configure(*manager);
        object->SetActive(true);
        return manager;
    }
    NetManager* MakeNet(const std::string& name) {
        auto* m = SceneObject::Create(name)->AddComponent<NetManager>();
        m->playerTemplate = TemplateRef<SceneObject>(characterTemplate, "Fighter");
        // Server and clients register the same template under the same name, which lets a client
        // build what the server spawns.
        m->RegisterTemplate(m->playerTemplate);
        m->connectTimeout = 2;
        m->timeout = 3;
        return m;
    }
    NetManager* StartServer() {
        NetManager* m = MakeNet("Server");
        // Port 0 lets the system pick a free port, so tests running at the same time do not
        // collide; Port() then tells clients which one it was.
        m->networkPort = 0;
        EXPECT_TRUE(m->StartServer());
        return m;
    }
    NetManager* JoinClient(const NetManager& server) {
        NetManager* c = MakeNet("Client");
        c->networkPort = server.Port();
        EXPECT_TRUE(c->StartClient());
        // A failed join is recorded but the manager is still returned, so LocalCharacter may be
        // null afterwards.
        EXPECT_TRUE(StepUntil([&] { return LocalCharacter(*c) != nullptr; })) << "client got no player";
        return c;
    }
    /// A character spawned on `server` that no client owns; `configure` runs before the spawn.
    CharacterEntity* SpawnCharacter(NetManager& server,
                                    const std::function<void(CharacterEntity&)>& configure = {}) {
        SceneObject* object = World::Get().Clone(*characterTemplate);
        auto* character = object->GetComponent<CharacterEntity>();
        // Before the spawn, so the values belong to the character's initial state and are not
        // later changes.
        if (configure) configure(*character);
        EXPECT_TRUE(server.Spawn(object));
        return character;
    }
    static CharacterEntity* LocalCharacter(const NetManager& m) { return LocalPlayerAs<CharacterEntity>(m); }
    static CharacterEntity* CharacterOf(const NetManager& m, arena::NetId id) {
        return NetObjectAs<CharacterEntity>(m, id);
    }

    SceneObject* characterTemplate = nullptr;
    std::vector<std::unique_ptr<DataAsset>> items;
};

}  // namespace arena::testing
