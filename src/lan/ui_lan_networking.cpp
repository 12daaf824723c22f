/*
 * Builds a list of joinable games from the broadcasts that discovery receives. While the screen is
 * enabled, each broadcast is parsed, matched by sender and port against the rows already listed,
 * and turned into a new row cloned from the template. The map of entries decides both what counts
 * as a duplicate and whether the empty text shows, so rows and map have to be filled and cleared
 * together. A refresh empties both and asks the manager to search again.
 */
#include "src/lan/ui_lan_networking.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "src/lan/ui_lan_networking_entry.h"
#include "src/match/network_discovery_data.h"
#include "src/match/simple_lan_network_discovery.h"
#include "src/match/simple_lan_network_manager.h"

namespace arena {

void UILanNetworking::Describe(Fields<UILanNetworking>& f) {
    f("entryTemplate", &UILanNetworking::entryTemplate);
    f("gameListContainer", &UILanNetworking::gameListContainer);
    f("textEmpty", &UILanNetworking::textEmpty);
}

ARENA_REGISTER(UILanNetworking)

ARENA_CALLS(UILanNetworking) {
    calls("OnClickStartLanHost", &UILanNetworking::OnClickStartLanHost);
    calls("OnClickRefreshLanGames", &UILanNetworking::OnClickRefreshLanGames);
}

void UILanNetworking::OnEnable() {
    // Dropping any earlier subscription first leaves this screen with a single one, so a broadcast
    // is not handled twice.
    SimpleLanNetworkDiscovery::onReceivedBroadcast().Remove(broadcastSubscription);
    broadcastSubscription = SimpleLanNetworkDiscovery::onReceivedBroadcast().Add(
        Life(),
        [this](const std::string& from, const std::string& data) { OnReceivedBroadcast(from, data); });
}

void UILanNetworking::OnDisable() {
    SimpleLanNetworkDiscovery::onReceivedBroadcast().Remove(broadcastSubscription);
    broadcastSubscription = {};
}

void UILanNetworking::Show() {
    UIBase::Show();
    OnClickRefreshLanGames();
}

void UILanNetworking::OnReceivedBroadcast(const std::string& fromAddress, const std::string& data) {
    Log::Info("fromAddress {} data {}", text::ForLog(fromAddress), text::ForLog(data));
    NetworkDiscoveryData room;
    if (!NetworkDiscoveryData::FromBroadcastText(data, room)) {
        Log::Warning("[UILanNetworking] the broadcast from {} is not a room; not listed",
                     text::ForLog(fromAddress));
        return;
    }
    const std::string key = fromAddress + "-" + std::to_string(room.networkPort);
    if (entries.Contains(key)) return;
    if (!entryTemplate) {
        Log::Error("[UILanNetworking] {} has no entry template", text::ForLog(Object().Name()));
        return;
    }
    SceneObject* o = World::Get().Clone(*entryTemplate.Get(), gameListContainer.Get());
    auto* entry = o ? o->GetComponent<UILanNetworkingEntry>() : nullptr;
    if (!entry) {
        Log::Error("[UILanNetworking] the entry template of {} has no UILanNetworkingEntry",
                   text::ForLog(Object().Name()));
        // A clone without the entry component is destroyed, or it would stay in the container as a
        // row that no key refers to.
        if (o) World::Get().Destroy(o);
        return;
    }
    // The row is filled before it is activated, so it does not appear with the template's texts,
    // and it is recorded only once it is complete.
    entry->SetData(fromAddress, room);
    o->SetActive(true);
    entries.Set(key, Ref<UILanNetworkingEntry>(entry));
    ShowEmptyText();
}

void UILanNetworking::OnClickRefreshLanGames() {
    if (Transform* container = gameListContainer.Get()) {
        // A local copy of the child list, so destroying the objects cannot disturb the loop that
        // walks it.
        const std::vector<Transform*> children = container->Children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            World::Get().Destroy(&(*child)->Object());
    }
    // Without this, rooms heard again after the refresh would count as already listed and get no
    // row.
    entries.Clear();
    ShowEmptyText();
    if (SimpleLanNetworkManager* manager = SimpleLanNetworkManager::Singleton())
        manager->FindLanHosts();
    else
        Log::Error("[UILanNetworking] no LAN network manager to look for games with");
}

void UILanNetworking::OnClickStartLanHost() {
    SimpleLanNetworkManager* manager = SimpleLanNetworkManager::Singleton();
    if (!manager) {
        Log::Error("[UILanNetworking] no LAN network manager to host with");
        return;
    }
    manager->WriteBroadcastData();
    if (!manager->StartLanHost()) Log::Error("[UILanNetworking] the LAN host could not start");
}

void UILanNetworking::ShowEmptyText() {
    // Has to be called after each change to `entries`, as nothing else updates the text's
    // visibility.
    if (Text* t = textEmpty.Get()) t->Object().SetActive(entries.Size() == 0);
}

}  // namespace arena
