#pragma once
// GameNetworkManager: the game's network manager. A client asks to join with a JoinMessage built
// from the profile; the server clones the fighting character from it (the catalog's template, or
// the mode's own) and the spine registers it. On clients it keeps the local player's rank from the
// score table, hands tables and kill notices to the match HUD, and makes display copies of damage
// entities from attack messages.

#include <set>
#include <string>
#include <vector>

#include "src/combat/join_message.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

class CharacterEntity;

class GameNetworkManager : public BaseNetworkGameManager {
    ARENA_OBJECT(GameNetworkManager, BaseNetworkGameManager)
public:
    /// Longest player name kept from a join message; longer ones are cut at a character boundary.
    static constexpr size_t kMaxPlayerNameBytes = 64;
    /// Longest selection or extra text kept; every client is sent these fields.
    static constexpr size_t kMaxJoinFieldBytes = 1024;

    /// The global manager when it is a GameNetworkManager, else null.
    static GameNetworkManager* Singleton();

    /// The join request from the stored profile, selections turned into item ids.
    static JoinMessage MakeJoinMessage();
    /// The join this client sends: the profile's, and the reconnect token when the server it
    /// joins is the one that sent it.
    JoinMessage MakeClientJoin() const;

    /// Client: an attack message; a pure client makes the display copy of the damage entity.
    void ReadMsgCharacterAttack(const OpMsgCharacterAttack& message);

    /// The spine's next match, then every player spawns again (through the rule's respawn).
    void StartNextMatch() override;

protected:
    /// Null (the spine logs and the layer drops the client) for a join message that does not read.
    BaseNetworkGameCharacter* NewCharacter(NetReader& extraMessageReader) override;
    /// Looks for the character the join's token names before the spine makes one.
    void OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId,
                           NetReader& extraMessage) override;
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId) override;
    void OnStartServer() override;
    /// A room with a join password takes the ready only of a client that sent the right one.
    void OnServerReady(NetConnection& connection) override;
    void OnServerDisconnect(NetConnection& connection) override;
    void OnClientConnect(NetConnection& connection) override;
    void OnClientSceneChanged(NetConnection& connection) override;
    void OnStartClient() override;
    /// A deathmatch draws the local player's reward for its place on the final table.
    void OnClientMatchEnded() override;

    /// Client: the display copy of a damage entity, made from an attack message.
    virtual void InstantiateDamageEntity(const OpMsgCharacterAttack& message);

private:
    /// The template players are cloned from: the mode's override, else the catalog's.
    CharacterEntity* CharacterTemplate() const;
    /// Server: a client's OpMsgRoomPassword; a wrong one disconnects it.
    void ServerRoomPassword(NetConnection& connection, const std::string& password);
    /// Client: the room password ahead of the ready, when this client has one.
    void SendRoomPassword();

    /// While a join is served: the waiting character its token gave back.
    Ref<BaseNetworkGameCharacter> reclaimed;
    /// Server: connections that sent the room's password.
    std::set<NetConnectionId> admitted;
};

}  // namespace arena
