/*
 * Runs servers, hosts and clients side by side in one process for the character tests. SetUp
 * prepares one rule and one character template; the start functions go through MakeManager, which
 * configures a manager on an inactive object and then activates it. Hosts and servers get the
 * test's rule, clients just the server's port. Results of network traffic show up after frames
 * have been stepped, through StepFor or StepUntil. TearDown destroys the scene before the records
 * its objects point at.
 */
#include "tests/src/combat/life_fixture.h"

#include <chrono>
#include <thread>

#include "engine/app/frame_loop.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/data/weapon_data.h"

namespace arena::testing::life {

ARENA_REGISTER(LifeRule)
ARENA_REGISTER(LifeGameManager)
ARENA_REGISTER(NoDamageGameplay)

bool LifeRule::CanCharacterRespawn(BaseNetworkGameCharacter&, const RespawnParams& params) {
    // Recorded before the answer is given, so a refused question is counted as well.
    asked.push_back(params);
    return canRespawn;
}

bool LifeRule::RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams& params) {
    respawned.push_back(params);
    return respawn;
}

void LifeTest::SetUp() {
    EngineTest::SetUp();
    ownedRule = std::make_unique<LifeRule>();
    ownedRule->SetName("LifeRule");
    rule = ownedRule.get();
    characterTemplate = World::Get().CreateTemplate("LifeCharacter");
    characterTemplate->AddComponent<NetIdentity>();
    auto* body = characterTemplate->AddComponent<Rigidbody>();
    // Without gravity a character with no floor under it keeps the height and vertical speed a
    // test gives it.
    body->SetUseGravity(false);
    body->SetFreezeRotation(true, true, true);
    characterTemplate->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
    characterTemplate->AddComponent<CharacterEntity>();
}

void LifeTest::TearDown() {
    ResetEngine();  // the objects go before the records and the rule they point at
    weapons.clear();
    ownedRule.reset();
    EngineTest::TearDown();
}

LifeGameManager* LifeTest::MakeManager(const std::string& name,
                                       const std::function<void(LifeGameManager&)>& configure) {
    // A test that wants its own gameplay type must call MakeGameplay before the first start;
    // otherwise the default one is made here.
    if (gameplay == nullptr) MakeGameplay();
    SceneObject* object = SceneObject::Create(name);
    // Kept inactive until the settings below and those of configure are in place, so the manager
    // is not activated with half of them.
    object->SetActive(false);
    auto* m = object->AddComponent<LifeGameManager>();
    m->playerTemplate = TemplateRef<SceneObject>(characterTemplate, "LifeCharacter");
    // Port 0 lets the system pick a free one; StartClient replaces it with the port the server
    // reports.
    m->networkPort = 0;
    m->connectTimeout = 2;
    m->timeout = 3;
    m->joinName = name;
    m->onePerProcess = false;  // servers and clients side by side in one process
    if (configure) configure(*m);
    object->SetActive(true);
    return m;
}

LifeGameManager* LifeTest::StartHost() {
    LifeGameManager* m = MakeManager("host", [&](LifeGameManager& h) { h.gameRule = rule; });
    EXPECT_TRUE(m->StartHost());
    return m;
}

LifeGameManager* LifeTest::StartServer() {
    LifeGameManager* m = MakeManager("server", [&](LifeGameManager& s) { s.gameRule = rule; });
    EXPECT_TRUE(m->StartDedicateServer());
    return m;
}

LifeGameManager* LifeTest::StartClient(const NetManager& server, const std::string& name) {
    LifeGameManager* m = MakeManager(name, [&](LifeGameManager& c) { c.networkPort = server.Port(); });
    EXPECT_TRUE(m->StartGameClient());
    return m;
}

CharacterEntity* LifeTest::WaitForLocalCharacter(const NetManager& manager) {
    CharacterEntity* found = nullptr;
    StepUntil([&] {
        found = LocalPlayerAs<CharacterEntity>(manager);
        return found != nullptr && found->Hp() > 0;
    });
    // StepUntil can give up while the character exists but has no hit points yet, so both
    // conditions are checked again.
    return found != nullptr && found->Hp() > 0 ? found : nullptr;
}

CharacterEntity* LifeTest::SpawnCharacter(NetManager& server, const std::string& name) {
    SceneObject* object = World::Get().Clone(*characterTemplate);
    auto* character = object->GetComponent<CharacterEntity>();
    character->playerName = name;
    EXPECT_TRUE(server.Spawn(object));
    if (auto* game = dynamic_cast<BaseNetworkGameManager*>(&server)) game->RegisterCharacter(character);
    character->ServerSpawn(false);
    return character;
}

WeaponData* LifeTest::AddWeapon(const std::string& id, int32_t equipPosition, int32_t maxAmmo,
                                int32_t maxReserveAmmo) {
    WeaponData* weapon = AddWeaponRecord(weapons, id, equipPosition, maxAmmo, maxReserveAmmo);
    GameInstance::Weapons().Set(id, weapon);
    return weapon;
}

void LifeTest::StepFor(double seconds) {
    // The small tolerance keeps rounding in the repeated sum from adding a frame: 0.1 s gives five
    // frames.
    for (double t = 0; t < seconds - 1e-9; t += 0.02) {
        FrameLoop::StepFrames(1, 0.02f);
        // Simulated time moves by the frame step, but packets need real time to cross the socket.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

CharacterEntity* LifeTest::CharacterOf(const NetManager& manager, arena::NetId id) {
    return NetObjectAs<CharacterEntity>(manager, id);
}

}  // namespace arena::testing::life
