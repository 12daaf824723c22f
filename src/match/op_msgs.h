#pragma once
// The match messages the server sends outside the replicated state. Each names its id; the
// layer frames the body with it. Serialize and Deserialize keep one field order.

#include <string>
#include <vector>

#include "engine/base/vector.h"
#include "engine/net/net_message.h"
#include "src/match/network_game_score.h"

namespace arena {

class BaseOpMsg : public NetMessage {
public:
    virtual int16_t OpId() const = 0;
};

/// Server → all clients once a second; → one connection when it becomes ready.
class OpMsgSendScores final : public BaseOpMsg {
public:
    static constexpr int16_t kOpId = 10001;
    std::vector<NetworkGameScore> scores;

    int16_t OpId() const override { return kOpId; }
    void Serialize(NetWriter& w) const override { GeneratedNetworkCode::WriteNetworkGameScoreArray(w, scores); }
    bool Deserialize(NetReader& r) override {
        scores = GeneratedNetworkCode::ReadNetworkGameScoreArray(r);
        return r.Ok();
    }
};

/// Server → one connection when it becomes ready: the rule asset's name.
class OpMsgGameRule final : public BaseOpMsg {
public:
    static constexpr int16_t kOpId = 10002;
    std::string gameRuleName;

    int16_t OpId() const override { return kOpId; }
    void Serialize(NetWriter& w) const override { w.WriteString(gameRuleName); }
    bool Deserialize(NetReader& r) override {
        gameRuleName = r.ReadString();
        return r.Ok();
    }
};

/// Server → all clients once a second; → one connection when it becomes ready.
class OpMsgMatchStatus final : public BaseOpMsg {
public:
    static constexpr int16_t kOpId = 10003;
    float remainsMatchTime = 0;  ///< seconds
    bool isMatchEnded = false;

    int16_t OpId() const override { return kOpId; }
    void Serialize(NetWriter& w) const override {
        w.WriteFloat(remainsMatchTime);
        w.WriteBool(isMatchEnded);
    }
    bool Deserialize(NetReader& r) override {
        remainsMatchTime = r.ReadFloat();
        isMatchEnded = r.ReadBool();
        return r.Ok();
    }
};

/// Server → all clients when a character is killed.
class OpMsgKillNotify final : public BaseOpMsg {
public:
    static constexpr int16_t kOpId = 10004;
    std::string killerName;
    std::string victimName;
    std::string weaponId;  ///< item id of the weapon

    int16_t OpId() const override { return kOpId; }
    void Serialize(NetWriter& w) const override {
        w.WriteString(killerName);
        w.WriteString(victimName);
        w.WriteString(weaponId);
    }
    bool Deserialize(NetReader& r) override {
        killerName = r.ReadString();
        victimName = r.ReadString();
        weaponId = r.ReadString();
        return r.Ok();
    }
};

/// Server → the clients of player characters near an attack.
class OpMsgCharacterAttack final : public BaseOpMsg {
public:
    static constexpr int16_t kOpId = 11001;
    std::string weaponId;
    bool isLeftHandWeapon = false;
    Vector3 position;   ///< world position of the launch point
    Vector3 direction;  ///< forward direction of the attacker
    NetId attackerNetId = EmptyNetId;
    float addRotationX = 0;  ///< degrees
    float addRotationY = 0;  ///< degrees

    int16_t OpId() const override { return kOpId; }
    void Serialize(NetWriter& w) const override {
        w.WriteString(weaponId);
        w.WriteBool(isLeftHandWeapon);
        w.WriteVector3(position);
        w.WriteVector3(direction);
        w.WriteNetId(attackerNetId);
        w.WriteFloat(addRotationX);
        w.WriteFloat(addRotationY);
    }
    bool Deserialize(NetReader& r) override {
        weaponId = r.ReadString();
        isLeftHandWeapon = r.ReadBool();
        position = r.ReadVector3();
        direction = r.ReadVector3();
        attackerNetId = r.ReadNetId();
        addRotationX = r.ReadFloat();
        addRotationY = r.ReadFloat();
        return r.Ok();
    }
};

}  // namespace arena
