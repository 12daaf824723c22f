#include <algorithm>

#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/scene/scene_object.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

namespace {

/// The living character `step` along from `current` in NetId order, wrapping; one that is not
/// among them (it fell) counts as standing between its neighbours.
BaseNetworkGameCharacter* StepAlong(const std::vector<BaseNetworkGameCharacter*>& living, NetId current,
                                    int32_t step) {
    if (living.empty()) return nullptr;
    const auto count = static_cast<int32_t>(living.size());
    const auto upper =
        std::upper_bound(living.begin(), living.end(), current,
                         [](NetId id, const BaseNetworkGameCharacter* c) { return id < c->GetNetId(); });
    int32_t index = static_cast<int32_t>(upper - living.begin());  // the first one after `current`
    const bool onIt = index > 0 && living[static_cast<size_t>(index - 1)]->GetNetId() == current;
    if (onIt)
        index = index - 1 + step;
    else if (step < 0)
        index -= 1;
    return living[static_cast<size_t>((index % count + count) % count)];
}

}  // namespace

BaseNetworkGameCharacter* BaseNetworkGameManager::CharacterOf(const NetConnection& connection) const {
    for (const PlayerController& player : PlayerControllers(connection))
        if (SceneObject* object = player.object.Get())
            if (auto* character = object->GetComponent<BaseNetworkGameCharacter>()) return character;
    return nullptr;
}

std::vector<BaseNetworkGameCharacter*> BaseNetworkGameManager::LivingCharacters(
    const BaseNetworkGameCharacter* except) const {
    std::vector<BaseNetworkGameCharacter*> living;
    for (const Ref<BaseNetworkGameCharacter>& r : characters) {
        BaseNetworkGameCharacter* c = r.Get();
        if (c != nullptr && c != except && !c->IsDead() && c->GetNetId() != EmptyNetId) living.push_back(c);
    }
    // The registry is re-sorted by score: NetId order keeps next and previous stable.
    std::sort(living.begin(), living.end(),
              [](const auto* a, const auto* b) { return a->GetNetId() < b->GetNetId(); });
    return living;
}

void BaseNetworkGameManager::ServerSpectate(NetConnection& connection, int32_t step) {
    const BaseNetworkGameCharacter* own = CharacterOf(connection);
    if (own != nullptr && !own->IsDead()) {
        // A player that plays sees around its own character; a late message is no fault.
        LogFromConnection(
            connection, LogLevel::Info,
            fmt::format("[Server] connection {} asked to watch while it plays; ignored", connection.Id()));
        return;
    }
    Spectator& spectator = spectators[connection.Id()];
    const BaseNetworkGameCharacter* next = StepAlong(LivingCharacters(own), spectator.watched, step);
    OpMsgSpectating message;
    message.netId = next != nullptr ? next->GetNetId() : EmptyNetId;
    message.playerName = next != nullptr ? next->playerName.Get() : std::string();
    message.alive = CountAliveCharacters();
    spectator.watched = message.netId;
    spectator.aliveSent = message.alive;
    // What the server sends this client now follows the watched character.
    SetViewTarget(connection, message.netId);
    SendToClient(connection, static_cast<MessageId>(OpMsgSpectating::kOpId), message);
}

void BaseNetworkGameManager::UpdateSpectators() {
    if (spectators.empty()) return;
    const int32_t alive = CountAliveCharacters();
    std::vector<NetConnectionId> done;
    for (auto& [id, spectator] : spectators) {
        NetConnection* connection = FindConnection(id);
        const BaseNetworkGameCharacter* own = connection != nullptr ? CharacterOf(*connection) : nullptr;
        if (connection == nullptr || (own != nullptr && !own->IsDead())) {
            // Gone, or playing again (a next match): it sees around its own character.
            if (connection != nullptr) SetViewTarget(*connection, EmptyNetId);
            done.push_back(id);
            continue;
        }
        const NetIdentity* identity = FindObject(spectator.watched);
        const auto* watched =
            identity != nullptr ? identity->Object().GetComponent<BaseNetworkGameCharacter>() : nullptr;
        const bool fell = watched == nullptr || watched->IsDead();
        if (fell || alive != spectator.aliveSent) ServerSpectate(*connection, fell ? 1 : 0);
    }
    for (NetConnectionId id : done) spectators.erase(id);
}

bool BaseNetworkGameManager::ClientSpectate(int32_t step) {
    OpMsgSpectate message;
    message.step = std::clamp(step, -1, 1);
    return SendToServer(static_cast<MessageId>(OpMsgSpectate::kOpId), message);
}

}  // namespace arena
