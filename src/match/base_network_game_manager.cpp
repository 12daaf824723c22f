#include "src/match/base_network_game_manager.h"

#include <algorithm>
#include <memory>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_instance.h"

namespace arena {

void BaseNetworkGameManager::Describe(Fields<BaseNetworkGameManager>& f) {
    f("gameRule", &BaseNetworkGameManager::gameRule);
}

ARENA_REGISTER(BaseNetworkGameManager)

namespace {

// Held by pointer so a test reset can drop every subscription at once.
std::unique_ptr<BaseNetworkGameManager::ClientErrorEvent>& ClientErrorSlot() {
    static auto event = std::make_unique<BaseNetworkGameManager::ClientErrorEvent>();
    return event;
}

std::unique_ptr<BaseNetworkGameManager::KillNoticeEvent>& KillNoticeSlot() {
    static auto event = std::make_unique<BaseNetworkGameManager::KillNoticeEvent>();
    return event;
}

std::unique_ptr<BaseNetworkGameManager::NoticeEvent>& NoticeSlot() {
    static auto event = std::make_unique<BaseNetworkGameManager::NoticeEvent>();
    return event;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    ClientErrorSlot() = std::make_unique<BaseNetworkGameManager::ClientErrorEvent>();
    KillNoticeSlot() = std::make_unique<BaseNetworkGameManager::KillNoticeEvent>();
    NoticeSlot() = std::make_unique<BaseNetworkGameManager::NoticeEvent>();
});

constexpr MessageId Id(int16_t opId) {
    return static_cast<MessageId>(opId);
}

}  // namespace

BaseNetworkGameManager::ClientErrorEvent& BaseNetworkGameManager::onClientError() {
    return *ClientErrorSlot();
}

BaseNetworkGameManager::KillNoticeEvent& BaseNetworkGameManager::onServerKillNotify() {
    return *KillNoticeSlot();
}

BaseNetworkGameManager::NoticeEvent& BaseNetworkGameManager::onClientNotice() {
    return *NoticeSlot();
}

BaseNetworkGameManager* BaseNetworkGameManager::Singleton() {
    return dynamic_cast<BaseNetworkGameManager*>(NetManager::Singleton());
}

void BaseNetworkGameManager::RegisterCharacter(BaseNetworkGameCharacter* character) {
    if (character == nullptr) return;
    const bool known =
        std::any_of(characters.begin(), characters.end(),
                    [&](const Ref<BaseNetworkGameCharacter>& r) { return r.Get() == character; });
    if (known) return;
    character->RegisterNetworkGameManager(this);
    characters.emplace_back(character);
}

std::vector<NetworkGameScore> BaseNetworkGameManager::GetSortedScores() {
    std::erase_if(characters, [](const Ref<BaseNetworkGameCharacter>& r) { return !r; });
    // CompareTo's order on each character's NetId and shown Score, read once per character rather
    // than twice per comparison; the handles are then moved into that order.
    sortScratch.clear();
    for (size_t i = 0; i < characters.size(); ++i) {
        BaseNetworkGameCharacter* c = characters[i].Get();
        sortScratch.push_back({c, i, c->GetNetId(), c->Score()});
    }
    std::stable_sort(sortScratch.begin(), sortScratch.end(), [](const SortEntry& a, const SortEntry& b) {
        return BaseNetworkGameCharacter::CompareKeys(a.netId, a.score, b.netId, b.score) < 0;
    });
    std::vector<Ref<BaseNetworkGameCharacter>> sorted;
    sorted.reserve(characters.size());
    std::vector<NetworkGameScore> rows;
    rows.reserve(characters.size());
    for (const SortEntry& e : sortScratch) {
        sorted.push_back(std::move(characters[e.index]));
        const BaseNetworkGameCharacter& c = *e.character;
        rows.push_back({e.netId, c.playerName.Get(), e.score, c.KillCount(), c.AssistCount(), c.DieCount()});
    }
    characters = std::move(sorted);
    return rows;
}

int BaseNetworkGameManager::CountAliveCharacters() const {
    return static_cast<int>(std::count_if(characters.begin(), characters.end(), [](const auto& r) {
        const BaseNetworkGameCharacter* c = r.Get();
        return c != nullptr && !c->IsDead();
    }));
}

int BaseNetworkGameManager::CountDeadCharacters() const {
    return static_cast<int>(std::count_if(characters.begin(), characters.end(), [](const auto& r) {
        const BaseNetworkGameCharacter* c = r.Get();
        return c != nullptr && c->IsDead();
    }));
}

void BaseNetworkGameManager::SendKillNotify(const std::string& killerName, const std::string& victimName,
                                            const std::string& weaponId) {
    if (!IsServerActive()) return;
    OpMsgKillNotify message;
    message.killerName = killerName;
    message.victimName = victimName;
    message.weaponId = weaponId;
    SendToAll(Id(OpMsgKillNotify::kOpId), message);
    onServerKillNotify().Raise(killerName, victimName, weaponId);
}

bool BaseNetworkGameManager::CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                                 const RespawnParams& extraParams) {
    return gameRule == nullptr || gameRule->CanCharacterRespawn(character, extraParams);
}

bool BaseNetworkGameManager::RespawnCharacter(BaseNetworkGameCharacter& character,
                                              const RespawnParams& extraParams) {
    return gameRule == nullptr || gameRule->RespawnCharacter(character, extraParams);
}

void BaseNetworkGameManager::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
    if (gameRule != nullptr) gameRule->OnUpdateCharacter(character);
}

void BaseNetworkGameManager::DestroyPlayersForConnection(NetConnection& connection) {
    for (const PlayerController& player : PlayerControllers(connection)) {
        SceneObject* object = player.object.Get();
        auto* character = object != nullptr ? object->GetComponent<BaseNetworkGameCharacter>() : nullptr;
        if (character == nullptr) continue;
        const size_t registered = std::erase_if(
            characters, [&](const Ref<BaseNetworkGameCharacter>& r) { return r.Get() == character; });
        if (registered > 0 && gameRule != nullptr) gameRule->OnCharacterLeft(*character);
    }
    NetManager::DestroyPlayersForConnection(connection);
}

void BaseNetworkGameManager::StartNextMatch() {
    if (!IsServerActive()) {
        Log::Warning("[Server] function 'StartNextMatch' called when the server was not active");
        return;
    }
    const bool reload = ReloadsSceneForNextMatch();
    // Everyone goes with the old scene; players come back through their clients' joins.
    if (reload) characters.clear();
    std::erase_if(characters, [this](const Ref<BaseNetworkGameCharacter>& r) {
        BaseNetworkGameCharacter* c = r.Get();
        if (c == nullptr) return true;
        const NetIdentity* identity = c->Identity();
        if (identity == nullptr || identity->OwnerConnectionId() == 0) {
            Destroy(&c->Object());  // a bot: nobody plays it
            return true;
        }
        c->ResetScore();
        c->ResetKillCount();
        c->ResetAssistCount();
        c->ResetDieCount();
        return false;
    });
    if (gameRule != nullptr) gameRule->StartMatch(*this);
    updateScoreTime = 0;
    updateMatchTime = 0;
    remainsMatchTime = 0;
    isMatchEnded = false;
    matchEndedAt = 0;
    if (!reload) return;
    // Not driven again before the new scene is there: bots added now would go with the old one.
    canUpdateGameRule = false;
    ServerChangeScene(onlineScene);
}

bool BaseNetworkGameManager::ReloadsSceneForNextMatch() const {
    // Also when the next rule is played on another map than the one the server is in.
    const bool inOnlineScene = onlineScene == NetworkSceneName() ||
                               BaseNetworkGameInstance::MapListBySceneNames().Find(NetworkSceneName()) != nullptr;
    return IsServerActive() && !onlineScene.empty() && inOnlineScene && SceneManager::HasScene(onlineScene);
}

OpMsgMatchStatus BaseNetworkGameManager::MakeMatchStatus() const {
    OpMsgMatchStatus status;
    status.remainsMatchTime = gameRule->RemainsMatchTime();
    status.isMatchEnded = gameRule->IsMatchEnded();
    return status;
}

void BaseNetworkGameManager::LatchMatchEnded(double now) {
    isMatchEnded = true;
    matchEndedAt = static_cast<float>(now);
}

void BaseNetworkGameManager::ServerUpdate() {
    if (gameRule != nullptr && canUpdateGameRule) gameRule->OnUpdate();
    const double now = Time::UnscaledTime();
    if (now - updateScoreTime >= kBroadcastInterval) {
        // Once the rule has ended the match the table is final; clients keep the last one.
        if (gameRule == nullptr || !gameRule->IsMatchEnded()) {
            OpMsgSendScores message;
            message.scores = GetSortedScores();
            SendToAll(Id(OpMsgSendScores::kOpId), message);
        }
        updateScoreTime = static_cast<float>(now);
    }
    if (gameRule == nullptr) return;
    if (now - updateMatchTime >= kBroadcastInterval) {
        remainsMatchTime = gameRule->RemainsMatchTime();
        if (!isMatchEnded && gameRule->IsMatchEnded()) {
            // Points scored since the last tick's table are on the server's final table: it goes
            // out ahead of the status that ends the match, so every client ends on the same one.
            OpMsgSendScores table;
            table.scores = GetSortedScores();
            SendToAll(Id(OpMsgSendScores::kOpId), table);
            LatchMatchEnded(now);
        }
        SendToAll(Id(OpMsgMatchStatus::kOpId), MakeMatchStatus());
        updateMatchTime = static_cast<float>(now);
    }
}

void BaseNetworkGameManager::OnFrame() {
    SimpleLanNetworkManager::OnFrame();
    if (IsServerActive()) ServerUpdate();
    if (IsClientActive()) ClientUpdate();
}

void BaseNetworkGameManager::OnStartServer() {
    SimpleLanNetworkManager::OnStartServer();
    if (gameRule != nullptr) gameRule->StartMatch(*this);
    updateScoreTime = 0;
    updateMatchTime = 0;
    remainsMatchTime = 0;
    isMatchEnded = false;
    matchEndedAt = 0;
    // The rule waits for the online scene. When the server stays in the scene it is in, no scene
    // change follows (and so no OnServerSceneChanged): drive the rule from the start then.
    canUpdateGameRule =
        onlineScene.empty() || onlineScene == offlineScene || onlineScene == SceneManager::ActiveSceneName();
}

void BaseNetworkGameManager::OnStopServer() {
    SimpleLanNetworkManager::OnStopServer();
    characters.clear();
}

void BaseNetworkGameManager::OnServerSceneChanged(const std::string& sceneName) {
    SimpleLanNetworkManager::OnServerSceneChanged(sceneName);
    canUpdateGameRule = true;
    if (gameRule != nullptr && IsClientActive()) gameRule->InitialClientObjects(*this);
}

void BaseNetworkGameManager::OnServerReady(NetConnection& connection) {
    SimpleLanNetworkManager::OnServerReady(connection);
    if (!connection.isReady || !connection.IsConnected()) return;
    if (gameRule == nullptr || !gameRule->IsMatchEnded()) {
        OpMsgSendScores scores;
        scores.scores = GetSortedScores();
        SendToClient(connection, Id(OpMsgSendScores::kOpId), scores);
    }
    if (gameRule == nullptr) return;
    OpMsgGameRule rule;
    rule.gameRuleName = gameRule->Name();
    SendToClient(connection, Id(OpMsgGameRule::kOpId), rule);
    SendToClient(connection, Id(OpMsgMatchStatus::kOpId), MakeMatchStatus());
}

void BaseNetworkGameManager::OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId,
                                               NetReader& extraMessage) {
    BaseNetworkGameCharacter* character = NewCharacter(extraMessage);
    if (character != nullptr && !extraMessage.Ok()) {
        // A join message that did not read: the layer drops this client next.
        World::Get().Destroy(&character->Object());
        character = nullptr;
    }
    if (character == nullptr) {
        // The reader's fault is the layer's own text, never the client's bytes.
        const std::string why = extraMessage.Ok()
                                    ? std::string()
                                    : fmt::format(" (malformed join message: {})", extraMessage.Error());
        LogFromConnection(connection, LogLevel::Error,
                          fmt::format("Cannot create new character for player {}{}", connection.Id(), why));
        // Once is a join the game cannot serve; over and over, a client that floods.
        CountProtocolFault(connection, "join that makes no character");
        return;
    }
    if (character->Object().IsDestroying()) {
        // The game turned the character away as it was made (a battle royale past its
        // gathering): the device stays and is told by the game, which is no fault of its own.
        LogFromConnection(connection, LogLevel::Info,
                          fmt::format("Player {} gets no character: the match turned it away", connection.Id()));
        return;
    }
    if (!AddPlayerForConnection(connection, &character->Object(), playerControllerId)) {
        // The layer said why. Registering it anyway would list a character nobody plays.
        World::Get().Destroy(&character->Object());
        return;
    }
    RegisterCharacter(character);
}

void BaseNetworkGameManager::OnServerDisconnect(NetConnection& connection) {
    DestroyPlayersForConnection(connection);
}

void BaseNetworkGameManager::OnStartClient() {
    SimpleLanNetworkManager::OnStartClient();
    clientHeardMatchEnd = false;
    RegisterClientMessage<OpMsgSendScores>(
        Id(OpMsgSendScores::kOpId),
        [this](NetConnection&, const OpMsgSendScores& m) { ReadMsgSendScores(m); });
    RegisterClientMessage<OpMsgGameRule>(
        Id(OpMsgGameRule::kOpId), [this](NetConnection&, const OpMsgGameRule& m) { ReadMsgGameRule(m); });
    RegisterClientMessage<OpMsgMatchStatus>(
        Id(OpMsgMatchStatus::kOpId),
        [this](NetConnection&, const OpMsgMatchStatus& m) { ReadMsgMatchStatus(m); });
    RegisterClientMessage<OpMsgKillNotify>(
        Id(OpMsgKillNotify::kOpId),
        [this](NetConnection&, const OpMsgKillNotify& m) { ReadMsgKillNotify(m); });
    RegisterClientMessage<OpMsgServerNotice>(
        Id(OpMsgServerNotice::kOpId),
        [](NetConnection&, const OpMsgServerNotice& m) { onClientNotice().Raise(m.text); });
    if (gameRule != nullptr) gameRule->InitialClientObjects(*this);
}

void BaseNetworkGameManager::OnClientSceneChanged(NetConnection& connection) {
    SimpleLanNetworkManager::OnClientSceneChanged(connection);
    if (gameRule != nullptr) gameRule->InitialClientObjects(*this);
}

void BaseNetworkGameManager::OnClientError(int errorCode) {
    SimpleLanNetworkManager::OnClientError(errorCode);
    onClientError().Raise(errorCode);
}

void BaseNetworkGameManager::ReadMsgSendScores(const OpMsgSendScores& message) {
    UpdateScores(message.scores);
}

void BaseNetworkGameManager::ReadMsgGameRule(const OpMsgGameRule& message) {
    BaseNetworkGameRule* const* found = BaseNetworkGameInstance::GameRules().Find(message.gameRuleName);
    if (found == nullptr || *found == nullptr) return;
    gameRule = *found;
    gameRule->InitialClientObjects(*this);
}

void BaseNetworkGameManager::ReadMsgMatchStatus(const OpMsgMatchStatus& message) {
    remainsMatchTime = message.remainsMatchTime;
    if (!isMatchEnded && message.isMatchEnded) LatchMatchEnded(Time::UnscaledTime());
    // Once ended, a match stays ended: a status that says otherwise is the server's next match.
    if (isMatchEnded && !message.isMatchEnded) {
        isMatchEnded = false;
        matchEndedAt = 0;
    }
    // Apart from isMatchEnded, which a host's server latches before its own client hears of it.
    const bool heardEnd = message.isMatchEnded && !clientHeardMatchEnd;
    clientHeardMatchEnd = message.isMatchEnded;
    if (heardEnd) OnClientMatchEnded();
}

void BaseNetworkGameManager::ReadMsgKillNotify(const OpMsgKillNotify& message) {
    KillNotify(message.killerName, message.victimName, message.weaponId);
}

}  // namespace arena
