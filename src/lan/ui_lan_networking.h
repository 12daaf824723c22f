#pragma once
// UILanNetworking: the list of LAN games heard by discovery, one row per host and port until the
// next refresh, with a button to host a game of one's own.

#include <string>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/template_ref.h"
#include "src/data/ordered_map.h"
#include "src/ui/ui_base.h"

namespace arena {

class Text;
class UILanNetworkingEntry;

class UILanNetworking : public UIBase {
    ARENA_OBJECT(UILanNetworking, UIBase)
public:
    TemplateRef<SceneObject> entryTemplate;  ///< an object with a UILanNetworkingEntry
    Ref<Transform> gameListContainer;
    Ref<Text> textEmpty;  ///< shown while no room is listed ("Looking for games...")

    /// Shows the screen, then refreshes the list.
    void Show() override;
    /// Hosts with the LAN manager's current settings.
    virtual void OnClickStartLanHost();
    /// Empties the list and listens again.
    virtual void OnClickRefreshLanGames();
    /// Lists the room of a broadcast once per sender address and port; a text that is not a room
    /// is logged and skipped.
    void OnReceivedBroadcast(const std::string& fromAddress, const std::string& data);

    /// Rows by "address-port", in the order heard.
    const OrderedMap<std::string, Ref<UILanNetworkingEntry>>& Entries() const { return entries; }

    static void Describe(Fields<UILanNetworking>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowEmptyText();

    OrderedMap<std::string, Ref<UILanNetworkingEntry>> entries;
    Subscription broadcastSubscription;
};

}  // namespace arena
