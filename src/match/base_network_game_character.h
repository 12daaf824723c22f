#pragma once
// BaseNetworkGameCharacter: the replicated base of every scored participant (player characters and
// bots). It carries the synced name and counters, knows the game manager that registered it, orders
// itself for the score table and forwards respawn questions and its frame step to that manager.
//
// State block (this class's part, written before a derived character's own):
//   initial: playerName (string), score, killCount, assistCount, dieCount (each packed u32)
//   later:   the dirty mask (packed u32), then each of the five whose bit is set, in that order

#include <cstdint>
#include <string>

#include "engine/net/synced_field.h"
#include "src/match/base_network_game_rule.h"

namespace arena {

class BaseNetworkGameManager;

class BaseNetworkGameCharacter : public NetBehaviour {
    ARENA_OBJECT(BaseNetworkGameCharacter, NetBehaviour)
public:
    static constexpr uint32_t kPlayerNameBit = 1;
    static constexpr uint32_t kScoreBit = 2;
    static constexpr uint32_t kKillCountBit = 4;
    static constexpr uint32_t kAssistCountBit = 8;
    static constexpr uint32_t kDieCountBit = 16;

    // Synced without change hooks; setting one on the server marks it for the next pass.
    SyncedField<std::string> playerName{this, kPlayerNameBit};
    SyncedField<int32_t> score{this, kScoreBit};
    SyncedField<int32_t> killCount{this, kKillCountBit};
    SyncedField<int32_t> assistCount{this, kAssistCountBit};
    SyncedField<int32_t> dieCount{this, kDieCountBit};
    /// The synced fields in wire order: WriteState and ReadState both run this one list.
    auto SyncedFields() { return std::tie(playerName, score, killCount, assistCount, dieCount); }

    static void Describe(Fields<BaseNetworkGameCharacter>& f);

    /// This process's local player character; null once its object is destroyed.
    static BaseNetworkGameCharacter* Local();

    /// The game manager that registered this character (server) or that the local player found
    /// (client); null when none. Hides NetBehaviour::Manager(), the layer's manager of the object.
    BaseNetworkGameManager* Manager() const { return manager.Get(); }
    void RegisterNetworkGameManager(BaseNetworkGameManager* value);

    /// Score-table order: negative when this one is listed first (higher Score, then lower netId).
    virtual int CompareTo(const BaseNetworkGameCharacter& other) const;
    /// CompareTo on given values: C(netIdA, netIdB) - 10 * C(scoreA, scoreB), C being -1, 0 or +1.
    /// The score table sorts with it, so CompareTo and the table always agree.
    static int CompareKeys(NetId netIdA, int32_t scoreA, NetId netIdB, int32_t scoreB);
    virtual bool IsDead() const = 0;
    /// The manager's answer (the rule's), true without a manager.
    virtual bool CanRespawn(const RespawnParams& extraParams);
    virtual bool Respawn(const RespawnParams& extraParams);

    // The counters as shown: 0 while dead under a rule that zeroes that counter of the dead.
    int32_t Score() const;
    int32_t KillCount() const;
    int32_t AssistCount() const;
    int32_t DieCount() const;
    void ResetScore() { score = 0; }
    void ResetKillCount() { killCount = 0; }
    void ResetAssistCount() { assistCount = 0; }
    void ResetDieCount() { dieCount = 0; }

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

protected:
    /// The per-frame step, on every instance: hands the character to its manager (the rule's
    /// limits). A derived character calls this first in its own OnFrame.
    void OnFrame() override;
    /// Becomes Local (unless a live one is already) and finds the scene's game manager.
    void OnStartLocalPlayer() override;

private:
    bool ShowsZero(bool (BaseNetworkGameRule::*flag)() const) const;

    Ref<BaseNetworkGameManager> manager;
};

}  // namespace arena
