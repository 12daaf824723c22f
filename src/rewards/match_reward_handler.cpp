#include "src/rewards/match_reward_handler.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/reflect/json_record.h"
#include "engine/scene/ref_fields.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "src/data/monetization_manager.h"

namespace arena {

void StoredMatchReward::Describe(Fields<StoredMatchReward>& f) {
    f("rank", &StoredMatchReward::rank);
    f("currencies", &StoredMatchReward::currencies);
    f("items", &StoredMatchReward::items);
    f("granted", &StoredMatchReward::granted);
}

ARENA_REGISTER(StoredMatchReward)

void MatchRewardHandler::Describe(Fields<MatchRewardHandler>& f) {
    f("uiLastMatchResult", &MatchRewardHandler::uiLastMatchResult);
}

ARENA_REGISTER(MatchRewardHandler)

namespace {

using RewardEvent = Event<const StoredMatchReward&>;

std::unique_ptr<RewardEvent>& RecordedSlot() {
    static auto event = std::make_unique<RewardEvent>();
    return event;
}

std::unique_ptr<RewardEvent>& CreditedSlot() {
    static auto event = std::make_unique<RewardEvent>();
    return event;
}

PrefsStore& Store() {
    return PrefsStore::Default();
}

/// The record as the store keeps it: sealed by the balances' own save where there is one.
bool WriteStored(const StoredMatchReward& record) {
    const std::string text = ToJson(record);
    const BaseMonetizationSave* save = MonetizationManager::Save();
    const std::optional<std::string> sealed = save ? save->SealRecord("the reward of the last match", text) : text;
    if (!sealed) return false;
    Store().SetString(MatchRewardHandler::KeyLastMatchReward, *sealed);
    return true;
}

StoredMatchReward RecordOf(int32_t rank, const AdsReward& reward) {
    StoredMatchReward record;
    record.rank = rank;
    record.currencies = reward.currencies;
    for (const InGameProductData* item : reward.items)
        if (item != nullptr) record.items.push_back(item->GetId());
    return record;
}

/// The pending reward of the store; none when nothing is stored. A record that does not read is
/// put aside under its own key (with an error line) and counts as nothing pending.
std::optional<StoredMatchReward> ReadStored() {
    const std::string key(MatchRewardHandler::KeyLastMatchReward);
    if (!Store().HasKey(key)) return std::nullopt;
    const std::optional<std::string> stored = Store().FindString(key);
    const BaseMonetizationSave* save = MonetizationManager::Save();
    const std::optional<std::string> text = stored && save ? save->OpenRecord(*stored) : stored;
    StoredMatchReward record;
    if (text && FromJson(*text, record) && record.rank >= 1) return record;
    const std::string kept = Store().GetValueText(key).value_or("");
    Log::Error(
        "[MatchRewardHandler] The stored reward of the last match does not read; put aside under '{}': {}",
        MatchRewardHandler::KeyUnreadableMatchReward, text::ForLog(kept));
    Store().SetString(MatchRewardHandler::KeyUnreadableMatchReward, kept);
    Store().DeleteKey(key);
    Store().Flush();
    return std::nullopt;
}

/// A reward left in the store by an earlier run becomes the pending one.
void RestorePending() {
    if (MatchRewardHandler::lastMatchRank > 0) return;
    const std::optional<StoredMatchReward> stored = ReadStored();
    if (!stored) return;
    MatchRewardHandler::lastMatchRank = stored->rank;
    MatchRewardHandler::lastMatchReward = AdsReward{stored->currencies, {}, 0};
}

/// Each step is recorded as done in the same commit as its grant (the store writes into an open
/// transaction that the grant's own flush commits), so a restart can neither repeat nor skip one.
void Grant(StoredMatchReward& record, BaseMonetizationSave& save) {
    const int32_t currencies = static_cast<int32_t>(record.currencies.size());
    const int32_t steps = currencies + static_cast<int32_t>(record.items.size());
    for (int32_t step = std::max(record.granted, 0); step < steps; ++step) {
        record.granted = step + 1;
        // A key that cannot seal the mark cannot write the grant either (the same save).
        (void)WriteStored(record);
        if (step < currencies) {
            const InGameCurrency& c = record.currencies[static_cast<size_t>(step)];
            // The store refuses an unregistered currency (or a balance going below zero).
            if (!save.AddCurrency(c.id, c.amount))
                Log::Warning("[MatchRewardHandler] Could not add {} of currency '{}'", c.amount,
                             text::ForLog(c.id));
        } else {
            save.AddPurchasedItem(record.items[static_cast<size_t>(step - currencies)]);
        }
        Store().Flush();  // a refused step wrote nothing of its own
    }
}

}  // namespace

const bool MatchRewardHandler::resetRegistered = StaticResets::Add([] {
    lastMatchRank = 0;
    lastMatchReward = {};
    RecordedSlot() = std::make_unique<RewardEvent>();
    CreditedSlot() = std::make_unique<RewardEvent>();
});

Event<const StoredMatchReward&>& MatchRewardHandler::onRecorded() {
    return *RecordedSlot();
}

Event<const StoredMatchReward&>& MatchRewardHandler::onCredited() {
    return *CreditedSlot();
}

void MatchRewardHandler::SetRewards(int32_t rank, std::span<const MatchReward> rewards) {
    if (rank < 1 || static_cast<size_t>(rank) > rewards.size()) return;
    RestorePending();
    if (lastMatchRank > 0) return;  // the first rank recorded wins until it is handed out
    const MatchReward& table = rewards[static_cast<size_t>(rank - 1)];
    if (table.rewards.empty()) return;
    lastMatchReward = table.RandomReward();
    lastMatchRank = rank;
    const StoredMatchReward record = RecordOf(rank, lastMatchReward);
    if (WriteStored(record)) Store().Flush();
    onRecorded().Raise(record);
}

bool MatchRewardHandler::HandOut(MatchRewardView* view) {
    RestorePending();
    if (lastMatchRank <= 0) return false;
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) {
        // Handing it out now would lose it; it stays pending for the next menu start.
        Log::Warning("[MatchRewardHandler] No monetization manager; the reward of rank {} stays pending",
                     lastMatchRank);
        return false;
    }
    if (view) view->Show();
    // The stored record knows how far an interrupted credit got; an in-memory store has none.
    StoredMatchReward record = ReadStored().value_or(RecordOf(lastMatchRank, lastMatchReward));
    Grant(record, *save);
    Store().DeleteKey(KeyLastMatchReward);
    Store().Flush();
    lastMatchRank = 0;
    lastMatchReward = {};
    onCredited().Raise(record);
    return true;
}

MatchRewardView* MatchRewardHandler::View() const {
    SceneObject* panel = uiLastMatchResult.Get();
    if (!panel) return nullptr;
    for (const auto& c : panel->Components())
        if (auto* view = dynamic_cast<MatchRewardView*>(c.get())) return view;
    return nullptr;
}

void MatchRewardHandler::OnStart() {
    (void)HandOut(View());
}

}  // namespace arena
