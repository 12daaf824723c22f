#pragma once
// UILanNetworkingEntry: one room of the LAN list, with its join button. A full room and a room
// off this machine's loopback network cannot be joined; the button says why.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/match/network_discovery_data.h"

namespace arena {

class Button;
class Text;

class UILanNetworkingEntry : public SceneComponent {
    ARENA_OBJECT(UILanNetworkingEntry, SceneComponent)
public:
    Ref<Text> textRoomName;
    Ref<Text> textPlayerName;
    Ref<Text> textSceneName;
    Ref<Text> textNetworkAddress;
    Ref<Text> textPlayerCount;
    Ref<Button> joinButton;
    Ref<Text> textJoin;                      ///< the join button's caption
    std::string joinText = "Join";           ///< caption of a room that can be joined
    std::string roomFullText = "Full";       ///< caption of a room at its connection limit
    std::string notLocalText = "Not local";  ///< caption of a room off the loopback network

    /// Remembers the sender and its room and shows them.
    void SetData(const std::string& networkAddress, const NetworkDiscoveryData& data);
    /// Joins the room through the LAN manager and stops its discovery.
    virtual void OnClickJoinButton();

    const std::string& NetworkAddress() const { return _networkAddress; }
    const NetworkDiscoveryData& Data() const { return _data; }
    /// Whether the room may be joined, and the caption that says so or why not.
    bool CanJoin() const;

    static void Describe(Fields<UILanNetworkingEntry>& f);

private:
    std::string _networkAddress;
    NetworkDiscoveryData _data;
};

}  // namespace arena
