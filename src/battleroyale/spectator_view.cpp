/*
 * Compares each frame whether this device should watch with whether it already does, and starts or
 * stops on the difference. Starting asks the server for someone to watch and clones the HUD;
 * stopping destroys that clone. The choice itself is never stored here: State() and Watched() read
 * it from the network manager each time, so the camera follows whatever the server last answered.
 */
#include "src/battleroyale/spectator_view.h"

#include "engine/net/net_identity.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/battleroyale/ui_spectator.h"
#include "src/combat/character_entity.h"
#include "src/input/follow_camera.h"
#include "src/input/input_manager.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void SpectatorView::Describe(Fields<SpectatorView>& f) {
    f("hud", &SpectatorView::hud);
}

ARENA_REGISTER(SpectatorView)

const OpMsgSpectating& SpectatorView::State() const {
    // An empty message to refer to when there is no manager; it is static because the method
    // returns a reference.
    static const OpMsgSpectating none;
    const BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
    return m != nullptr ? m->ClientSpectating() : none;
}

BaseNetworkGameCharacter* SpectatorView::Watched() const {
    const BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
    const NetId id = State().netId;
    // An empty id is not looked up at all, so having nobody to watch and a character that has not
    // arrived both end as null.
    NetIdentity* identity = m != nullptr && id != EmptyNetId ? m->FindObject(id) : nullptr;
    return identity != nullptr ? identity->Object().GetComponent<BaseNetworkGameCharacter>() : nullptr;
}

void SpectatorView::Next() {
    if (BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton(); m != nullptr && watching)
        m->ClientSpectate(1);
}

void SpectatorView::Previous() {
    if (BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton(); m != nullptr && watching)
        m->ClientSpectate(-1);
}

bool SpectatorView::ShouldWatch() const {
    const BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
    const BRGameplayManager* zone = BRGameplayManager::Singleton();
    if (m == nullptr || zone == nullptr || !m->IsClientConnected()) return false;
    // Out of the match: a battle royale has no respawn. A device with a character of its own
    // plays it, whatever it was told before it had one.
    const auto* me = dynamic_cast<const CharacterEntity*>(BaseNetworkGameCharacter::Local());
    // A local character settles the question by its hp alone; SitsOut() counts only for a device
    // without one.
    if (me != nullptr) return me->hp.Get() <= 0;
    return zone->SitsOut();
}

void SpectatorView::StartWatching() {
    watching = true;
    // Step 0 opens the watching without moving on, where Next and Previous send 1 and -1.
    if (BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton()) m->ClientSpectate(0);
    if (SceneObject* templ = hud.Get()) {
        hudObject.Reset(World::Get().Clone(*templ));
        // The HUD gets its way back to this view here, since a clone of the template cannot know
        // it.
        if (auto* ui = hudObject->GetComponent<UISpectator>()) ui->view.Reset(this);
    }
}

void SpectatorView::StopWatching() {
    watching = false;
    if (SceneObject* object = hudObject.Get()) World::Get().Destroy(object);
    hudObject.Reset();
}

void SpectatorView::Follow() {
    BaseNetworkGameCharacter* watched = Watched();
    FollowCamera* follow = World::Get().FindFirstOfType<FollowCamera>();
    // With nobody to show, the camera keeps its present target instead of losing it.
    if (watched == nullptr || follow == nullptr) return;
    Transform* at = &watched->Object().GetTransform();
    // Compared first, so the target is reset only when the watched character changes.
    if (follow->target.Get() != at) follow->target.Reset(at);
}

void SpectatorView::OnFrame() {
    const bool should = ShouldWatch();
    // StartWatching sets `watching`, so the buttons and the camera are already handled in this
    // same frame.
    if (should && !watching) StartWatching();
    if (!should && watching) StopWatching();
    if (!watching) return;
    if (InputManager::GetButtonDown(kNextButton)) Next();
    if (InputManager::GetButtonDown(kPreviousButton)) Previous();
    Follow();
}

void SpectatorView::OnDisable() {
    // OnFrame can't be relied on to clean up once the component is disabled, so the HUD clone is
    // removed here.
    if (watching) StopWatching();
}

}  // namespace arena
