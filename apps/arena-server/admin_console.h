#pragma once
// AdminConsole: an operator's control of the running server, one command a line over
// AdminSockets (arena-admin speaks it). Every command run is an event=admin line naming where it
// came from. The bans it sets are kept in the data folder (BanList) and turn away a banned
// address's connections as they come.
//
//   players                  one line per connection: id name address ping (ms)
//   kick ID                  disconnects the connection (reason 10, kicked)
//   ban ADDRESS SECONDS      bans the address (0 = for good) and kicks its connections
//   unban ADDRESS / bans     lifts a ban / lists those in force
//   next RULE|- [MAP]        the next match's rule and map (- keeps the rule)
//   end                      ends the running match
//   say TEXT                 a line from the server to every player
//   reload                   reads the config file's rule settings again, for the next match
//   help                     these lines

#include <functional>
#include <map>
#include <string>

#include "apps/arena-server/admin_sockets.h"
#include "apps/arena-server/ban_list.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;
class NetConnection;

namespace server {

class MatchCycle;

class AdminConsole : public SceneComponent {
    ARENA_OBJECT(AdminConsole, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    Ref<MatchCycle> cycle;
    AdminSockets sockets;
    BanList bans;
    /// The rule settings as the config file and the command line say them now; false with the
    /// reason when the file cannot be read. Unset: there is nothing to reload.
    std::function<bool(std::map<std::string, std::string>& configs, std::string& error)> readRuleConfigs;

    /// Runs one command line from `from` and returns its reply (see AdminSockets).
    std::string Run(const std::string& from, const std::string& line);

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    /// Disconnects every connection of a banned address.
    void TurnAwayBanned(BaseNetworkGameManager& m);
};

/// Sends `text` to every ready client as a line from the server.
void SendNotice(BaseNetworkGameManager& manager, const std::string& text);
/// The player name of a connection's character; "" when it has none.
std::string PlayerNameOf(BaseNetworkGameManager& manager, NetConnection& connection);

}  // namespace server
}  // namespace arena
