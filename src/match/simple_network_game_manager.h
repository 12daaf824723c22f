#pragma once
// SimpleNetworkGameManager: a complete game manager without fighting. A client joins with a
// SimpleJoinMessage; the server clones the player template (which carries a
// BaseNetworkGameCharacter) and names it. Received score tables and kill notices are kept and
// raised as events. It runs the dedicated server and the tests until the game's own manager exists.

#include <string>
#include <vector>

#include "engine/base/event.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

/// The join request: the player's name, the first field of the game's full join message, so a
/// server of this manager reads either (it ignores what follows the name).
struct SimpleJoinMessage final : NetMessage {
    std::string playerName;

    void Serialize(NetWriter& w) const override { w.WriteString(playerName); }
    bool Deserialize(NetReader& r) override {
        playerName = r.ReadString();
        return r.Ok();
    }
};

class SimpleNetworkGameManager : public BaseNetworkGameManager {
    ARENA_OBJECT(SimpleNetworkGameManager, BaseNetworkGameManager)
public:
    /// Longest player name kept; longer ones are cut (at a character boundary).
    static constexpr size_t kMaxPlayerNameBytes = 64;

    std::string joinName;  ///< the name this client joins with; "" = the profile's name

    static void Describe(Fields<SimpleNetworkGameManager>& f) {
        f("joinName", &SimpleNetworkGameManager::joinName);
    }

    /// Client: the last score table and kill notice received.
    const std::vector<NetworkGameScore>& LastScores() const { return lastScores; }
    Event<const std::vector<NetworkGameScore>&> scoresReceived;
    Event<const std::string&, const std::string&, const std::string&> killNotified;

protected:
    BaseNetworkGameCharacter* NewCharacter(NetReader& extraMessageReader) override;
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId) override;
    void OnClientConnect(NetConnection& connection) override;
    void OnClientSceneChanged(NetConnection& connection) override;

private:
    /// Says ready and, unless this client has a player already, asks for one with the join message.
    void Join();

    std::vector<NetworkGameScore> lastScores;
};

}  // namespace arena
