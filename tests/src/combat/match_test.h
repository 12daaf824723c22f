#pragma once
// Combat tests of a whole match: a catalog with a few items and both character templates, a game
// network manager and the two rule kinds owned by the test.

#include <functional>
#include <string>

#include "src/combat/bot_entity.h"
#include "src/combat/death_match_network_game_rule.h"
#include "src/combat/game_network_manager.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {

class MatchCombatTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        botTemplate = World::Get().CreateTemplate("Robot");
        botTemplate->AddComponent<NetIdentity>();
        botTemplate->AddComponent<BotEntity>();
        rifle = Weapon("Rifle", 0);
        pistol = Weapon("Pistol", 1);
        knife = Weapon("Knife", 2);
    }

    /// The catalog of three weapons, two heads and two bodies; `configure` may change it first.
    GameInstance* MakeMatchCatalog(const std::function<void(GameInstance&)>& configure = {}) {
        return MakeCatalog([&](GameInstance& c) {
            c.characterTemplate = TemplateRef<BaseNetworkGameCharacter>(
                characterTemplate->GetComponent<CharacterEntity>(), "Fighter");
            c.botTemplate = TemplateRef<BaseNetworkGameCharacter>(botTemplate->GetComponent<BotEntity>(), "Robot");
            c.heads = {Item<HeadData>("HeadA"), Item<HeadData>("HeadB")};
            c.characters = {Item<CharacterData>("BodyA"), Item<CharacterData>("BodyB")};
            c.primaryWeapons = {rifle};
            c.secondaryWeapons = {pistol};
            c.meleeWeapons = {knife};
            if (configure) configure(c);
        });
    }

    /// A game network manager (not started); several may live side by side.
    GameNetworkManager* MakeManager(const std::string& name, BaseNetworkGameRule* rule = nullptr) {
        SceneObject* object = SceneObject::Create(name);
        object->SetActive(false);
        auto* m = object->AddComponent<GameNetworkManager>();
        m->onePerProcess = false;
        m->networkPort = 0;
        m->connectTimeout = 2;
        m->timeout = 3;
        m->gameRule = rule;
        object->SetActive(true);
        m->RegisterTemplate("Fighter", characterTemplate);
        m->RegisterTemplate("Robot", botTemplate);
        return m;
    }

    template <typename R>
    R* Rule(const std::string& name) {
        return Item<R>(name);
    }

    SceneObject* botTemplate = nullptr;
    WeaponData* rifle = nullptr;
    WeaponData* pistol = nullptr;
    WeaponData* knife = nullptr;
};

}  // namespace arena::testing
