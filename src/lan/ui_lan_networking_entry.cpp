/*
 * Shows one discovered room and joins it on request. SetData stores the sender's address and the
 * room, then derives the texts, the button state and its caption from them; a click later uses the
 * same stored values to point the LAN manager at the host and start the client. The display is a
 * snapshot and changes only when SetData is called again.
 */
#include "src/lan/ui_lan_networking_entry.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/net/net_address.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "src/match/simple_lan_network_discovery.h"
#include "src/match/simple_lan_network_manager.h"

namespace arena {

void UILanNetworkingEntry::Describe(Fields<UILanNetworkingEntry>& f) {
    f("textRoomName", &UILanNetworkingEntry::textRoomName);
    f("textPlayerName", &UILanNetworkingEntry::textPlayerName);
    f("textSceneName", &UILanNetworkingEntry::textSceneName);
    f("textNetworkAddress", &UILanNetworkingEntry::textNetworkAddress);
    f("textPlayerCount", &UILanNetworkingEntry::textPlayerCount);
    f("joinButton", &UILanNetworkingEntry::joinButton);
    f("textJoin", &UILanNetworkingEntry::textJoin);
    f("joinText", &UILanNetworkingEntry::joinText);
    f("roomFullText", &UILanNetworkingEntry::roomFullText);
    f("notLocalText", &UILanNetworkingEntry::notLocalText);
}

ARENA_REGISTER(UILanNetworkingEntry)

ARENA_CALLS(UILanNetworkingEntry) {
    calls("OnClickJoinButton", &UILanNetworkingEntry::OnClickJoinButton);
}

namespace {

// Both parts must hold: a loopback host with port 0 or 65536 is refused just like a host
// elsewhere.
bool IsLocalRoom(const std::string& address, int32_t port) {
    return IsLoopbackHost(address) && port >= 1 && port <= 65535;
}

}  // namespace

// A limit of zero or less counts as no limit. With a limit of 4, a room with 3 players can be
// joined and one with 4 cannot.
bool UILanNetworkingEntry::CanJoin() const {
    return IsLocalRoom(_networkAddress, _data.networkPort) &&
           (_data.maxPlayers <= 0 || _data.numPlayers < _data.maxPlayers);
}

void UILanNetworkingEntry::SetData(const std::string& networkAddress, const NetworkDiscoveryData& data) {
    // Stored before anything is shown, because CanJoin reads these members and not the arguments;
    // called earlier, it would judge the previous room.
    _networkAddress = networkAddress;
    _data = data;
    if (Text* t = textRoomName.Get()) t->SetText(data.roomName);
    if (Text* t = textPlayerName.Get()) t->SetText(data.playerName);
    if (Text* t = textSceneName.Get()) t->SetText(data.sceneName);
    if (Text* t = textNetworkAddress.Get())
        t->SetText(networkAddress + ":" + std::to_string(data.networkPort));
    if (Text* t = textPlayerCount.Get())
        t->SetText(std::to_string(data.numPlayers) + "/" + std::to_string(data.maxPlayers));
    if (Button* b = joinButton.Get()) b->SetInteractable(CanJoin());
    if (Text* t = textJoin.Get()) {
        // Locality is tested first, so a room that is both full and off the loopback network shows
        // `notLocalText`. `roomFullText` is then left with one meaning, since a local room fails
        // CanJoin only through its player count.
        if (!IsLocalRoom(networkAddress, data.networkPort))
            t->SetText(notLocalText);
        else
            t->SetText(CanJoin() ? joinText : roomFullText);
    }
}

void UILanNetworkingEntry::OnClickJoinButton() {
    // The client programs join only this machine's loopback network, whatever a broadcast says.
    if (!IsLocalRoom(_networkAddress, _data.networkPort)) {
        Log::Warning("[UILanNetworkingEntry] not joining {} port {}: not a loopback address",
                     text::ForLog(_networkAddress), _data.networkPort);
        return;
    }
    SimpleLanNetworkManager* manager = SimpleLanNetworkManager::Singleton();
    if (!manager) {
        Log::Error("[UILanNetworkingEntry] no LAN network manager to join with");
        return;
    }
    // Address and port go in before the start, since StartGameClient takes no arguments.
    manager->networkAddress = _networkAddress;
    manager->networkPort = _data.networkPort;
    if (!manager->StartGameClient())
        Log::Error("[UILanNetworkingEntry] the client for {}:{} could not start",
                   text::ForLog(_networkAddress), _data.networkPort);
    // A manager may have no discovery, in which case there is nothing to stop.
    if (SimpleLanNetworkDiscovery* discovery = manager->Discovery()) discovery->StopBroadcast();
}

}  // namespace arena
