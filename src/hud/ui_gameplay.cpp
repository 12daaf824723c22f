/*
 * Drives the in-match screen by polling: once a frame it reads the local character, the network
 * state and the game managers, and writes the values into widgets. Server notices, by contrast,
 * are pushed into a queue by a handler and drained on the next frame, and score tables are kept as
 * they arrive so that the end panel can be composed from the last one. Button operations mostly
 * send commands through the local character or chatter and leave the visible result to later
 * frames. A few flags carry state between frames, so that an ad, a deal of cards or a panel change
 * happens on a transition and not every frame.
 */
#include "src/hud/ui_gameplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/app/application.h"
#include "engine/base/format.h"
#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/game_network_manager.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/weapon_data.h"
#include "src/hud/hud_widgets.h"
#include "src/hud/ui_equipped_weapon.h"
#include "src/hud/ui_kill_notifies.h"
#include "src/hud/ui_network_game_scores.h"
#include "src/hud/ui_pickup_weapon.h"
#include "src/hud/ui_random_attributes.h"
#include "src/match/chatter_entity.h"
#include "src/match/vote_notice.h"
#include "src/ui/ui_black_fade.h"

namespace arena {

// Binds the authored fields to their names. State that is set at run time, such as nextMatchAt and
// the vote fields, is not listed.
void UIGameplay::Describe(Fields<UIGameplay>& f) {
    f("textLevel", &UIGameplay::textLevel);
    f("textExp", &UIGameplay::textExp);
    f("fillExp", &UIGameplay::fillExp);
    f("textStatPoint", &UIGameplay::textStatPoint);
    f("textHp", &UIGameplay::textHp);
    f("textArmor", &UIGameplay::textArmor);
    f("textRespawnCountDown", &UIGameplay::textRespawnCountDown);
    f("textWatchedAdsCount", &UIGameplay::textWatchedAdsCount);
    f("textMatchCountDown", &UIGameplay::textMatchCountDown);
    f("blackFade", &UIGameplay::blackFade);
    f("respawnUiContainer", &UIGameplay::respawnUiContainer);
    f("respawnButtonContainer", &UIGameplay::respawnButtonContainer);
    f("reloadTimeContainer", &UIGameplay::reloadTimeContainer);
    f("scoreBoardContainer", &UIGameplay::scoreBoardContainer);
    f("fillReloadTime", &UIGameplay::fillReloadTime);
    f("textReloadTimePercent", &UIGameplay::textReloadTimePercent);
    f("uiGameScores", &UIGameplay::uiGameScores);
    f("uiKillNotifies", &UIGameplay::uiKillNotifies);
    f("equippedWeapons", &UIGameplay::equippedWeapons);
    f("pickupWeapons", &UIGameplay::pickupWeapons);
    f("pickupWeaponContainer", &UIGameplay::pickupWeaponContainer);
    f("matchEndUi", &UIGameplay::matchEndUi);
    f("mobileOnlyUis", &UIGameplay::mobileOnlyUis);
    f("hidingIfDedicateServerUis", &UIGameplay::hidingIfDedicateServerUis);
    f("textHpCurrent", &UIGameplay::textHpCurrent);
    f("fillHp", &UIGameplay::fillHp);
    f("textArmorCurrent", &UIGameplay::textArmorCurrent);
    f("fillArmor", &UIGameplay::fillArmor);
    f("textMatchResult", &UIGameplay::textMatchResult);
    f("textMatchReward", &UIGameplay::textMatchReward);
    f("textNextMatch", &UIGameplay::textNextMatch);
    f("uiRandomAttributes", &UIGameplay::uiRandomAttributes);
    f("randomAttributesContainer", &UIGameplay::randomAttributesContainer);
    f("spectatingUi", &UIGameplay::spectatingUi);
    f("matchCountDownContainer", &UIGameplay::matchCountDownContainer);
    f("noticeUi", &UIGameplay::noticeUi);
    f("textNotice", &UIGameplay::textNotice);
    f("noticeVisibleDuration", &UIGameplay::noticeVisibleDuration);
    f("voteUi", &UIGameplay::voteUi);
    f("textVoteQuestion", &UIGameplay::textVoteQuestion);
    f("textVoteTimeLeft", &UIGameplay::textVoteTimeLeft);
    f("interstitialAppId", &UIGameplay::interstitialAppId);
    f("interstitialAdUnitId", &UIGameplay::interstitialAdUnitId);
}

ARENA_REGISTER(UIGameplay)

ARENA_CALLS(UIGameplay) {
    // Authored buttons reach the operations through these strings, so renaming one here means
    // changing the layouts that call it.
    calls("AddAttribute", &UIGameplay::AddAttribute);
    calls("Respawn", &UIGameplay::Respawn);
    calls("WatchAdsRespawn", &UIGameplay::WatchAdsRespawn);
    calls("UpdateAvailableItems", &UIGameplay::UpdateAvailableItems);
    calls("ExitGame", &UIGameplay::ExitGame);
    calls("FadeIn", &UIGameplay::FadeIn);
    calls("FadeOut", &UIGameplay::FadeOut);
    calls("ToggleScoreBoard", &UIGameplay::ToggleScoreBoard);
    calls("VoteYes", &UIGameplay::VoteYes);
    calls("VoteNo", &UIGameplay::VoteNo);
}

// Splits the time into whole minutes and the floored rest: 125.7 gives 2 minutes and 5.7 seconds,
// shown as "2:05". The negated test also turns NaN into an empty text, and the clamp keeps float
// rounding from ever printing 60 or a negative second.
std::string MatchClockText(float secondsLeft) {
    if (!(secondsLeft > 0)) return {};
    const int minutes = static_cast<int>(std::floor(secondsLeft / 60));
    const int seconds = static_cast<int>(std::floor(secondsLeft - 60.0f * static_cast<float>(minutes)));
    return fmt::format("{}:{:02}", minutes, std::clamp(seconds, 0, 59));
}

// Null both when there is no local character and when it is of another type, so callers have to
// test the result.
CharacterEntity* UIGameplay::LocalCharacter() {
    return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

// The handler only queues the text; widgets are touched in UpdateNotices, which OnFrame runs.
void UIGameplay::OnCreate() {
    BaseNetworkGameManager::onClientNotice().Add(
        Life(), [this](const std::string& text) { receivedNotices.push_back(text); });
}

// Starts the first one-second hold on attribute offers and requests the interstitial well before
// UpdateRespawn shows it. Setting isShowAds arms the ad for the first death.
void UIGameplay::OnEnable() {
    randomAttributesRoutine = StartRoutine(SetupCanRandomAttributes());
    interstitial = std::make_unique<AdNetworkInterstitial>(interstitialAppId, interstitialAdUnitId);
    interstitial->RequestInterstitial();
    isShowAds = true;
}

// Holds the offers back for one second. Stopping the routine during the wait leaves the flag
// false, so whoever stops it has to start a new one, as AddAttribute does.
TimedRoutine UIGameplay::SetupCanRandomAttributes() {
    canRandomAttributes = false;
    co_await WaitSeconds(1.0f);
    canRandomAttributes = true;
}

// The order matters around the null test: network visibility, the spectating panel and the notices
// are updated first because they must work without a character. Everything below it, the Tab key
// included, needs one.
void UIGameplay::OnFrame() {
    UpdateNetworkVisibility();
    const bool mobile = Application::IsMobilePlatform();
    for (const Ref<SceneObject>& o : mobileOnlyUis)
        if (SceneObject* object = o.Get()) object->SetActive(mobile);
    CharacterEntity* character = LocalCharacter();
    const NetManager* net = NetManager::Singleton();
    hud::SetActive(spectatingUi, character == nullptr && net != nullptr && net->IsClientConnected());
    UpdateNotices();
    if (character == nullptr) return;
    UpdateOwnState(*character);
    UpdateAttributeOffers(*character);
    UpdateRespawn(*character);
    UpdateWeaponSlots(*character);
    UpdatePickups(*character);
    UpdateReload(*character);
    UpdateMatch(*character);
    // A Tab typed into the chat line is the line's.
    if (Input::GetKeyDown(KeyCode::Tab) && !EventSystem::IsTextInputFocused()) ToggleScoreBoard();
}

void UIGameplay::UpdateNetworkVisibility() {
    const NetManager* net = NetManager::Singleton();
    const bool active = net != nullptr && (net->IsServerActive() || net->IsClientActive());
    // Despite its name, the flag holds the network state last applied, so the loop below runs only
    // when that state flips. It starts false, so nothing happens until a server or client becomes
    // active.
    if (active == isNetworkActiveDirty) return;
    // A host runs server and client together and keeps these widgets; a server without a client
    // hides them.
    const bool dedicatedServer = net != nullptr && net->IsServerActive() && !net->IsClientActive();
    for (const Ref<SceneObject>& o : hidingIfDedicateServerUis)
        if (SceneObject* object = o.Get()) object->SetActive(!dedicatedServer);
    isNetworkActiveDirty = active;
}

void UIGameplay::UpdateOwnState(CharacterEntity& character) {
    const int32_t level = character.level;
    const int32_t exp = character.Exp();
    const GameplayManager* gameplay = GameplayManager::Singleton();
    // Without a gameplay manager the needed experience is 0, and the bar below then shows empty
    // instead of dividing by zero. With 30 of 120 it fills to 0.25.
    const int32_t nextExp = gameplay != nullptr ? gameplay->GetExp(level) : 0;
    const int32_t totalHp = character.TotalHp();
    const int32_t totalArmor = character.TotalArmor();
    hud::SetText(textLevel, "LV " + std::to_string(level));
    hud::SetText(textExp, std::to_string(exp) + "/" + std::to_string(nextExp));
    hud::SetFill(fillExp, nextExp > 0 ? static_cast<float>(exp) / static_cast<float>(nextExp) : 0);
    hud::SetText(textStatPoint, std::to_string(character.statPoint.Get()));
    hud::SetText(textHp, text::FormatN0(totalHp));
    hud::SetText(textArmor, text::FormatN0(totalArmor));
    // Hit points below zero read as 0 in the text; the same holds for armour.
    hud::SetText(textHpCurrent, text::FormatN0(std::max(character.Hp(), 0)));
    hud::SetFill(fillHp, totalHp > 0 ? static_cast<float>(character.Hp()) / static_cast<float>(totalHp) : 0);
    hud::SetText(textArmorCurrent, text::FormatN0(std::max(character.Armor(), 0)));
    hud::SetFill(fillArmor,
                 totalArmor > 0 ? static_cast<float>(character.Armor()) / static_cast<float>(totalArmor) : 0);
}

// Runs the panel of a dead player. Two flags make one-time steps out of a per-frame call:
// isShowAds for the ad and isRespawnShown for opening the panel. Both are reset on every frame the
// player is alive or the match is over, which prepares the next death.
void UIGameplay::UpdateRespawn(CharacterEntity& character) {
    // Nobody respawns once the match is over: the end panel takes the screen instead.
    const BaseNetworkGameManager* manager = character.Manager();
    if (character.Hp() > 0 || (manager != nullptr && manager->IsMatchEnded())) {
        hud::SetActive(respawnUiContainer, false);
        isRespawnShown = false;
        isShowAds = true;
        return;
    }
    // The flag is cleared on the first dead frame, even without an interstitial object, so the ad
    // is tried once per death.
    if (isShowAds) {
        if (interstitial) interstitial->ShowInterstitial();
        isShowAds = false;
    }
    if (!isRespawnShown) {
        hud::SetActive(respawnUiContainer, true);
        isRespawnShown = true;
    }
    const GameplayManager* gameplay = GameplayManager::Singleton();
    const float respawnDuration = gameplay != nullptr ? gameplay->respawnDuration : 0;
    const int32_t available = gameplay != nullptr ? gameplay->watchAdsRespawnAvailable : 0;
    // The countdown is derived from the time of death rather than counted down here. With a
    // duration of 5 and a death 3 seconds ago, 2 are left; after 7 seconds the maximum holds it at
    // 0 and the button appears. Without a gameplay manager the duration is 0.
    const double since = Time::UnscaledTime() - static_cast<double>(character.LifeState().deathTime);
    const double left = std::max(0.0, static_cast<double>(respawnDuration) - since);
    hud::SetText(textRespawnCountDown, text::FormatN0(left));
    hud::SetText(textWatchedAdsCount,
                 std::to_string(available - character.watchAdsCount.Get()) + "/" + std::to_string(available));
    hud::SetActive(respawnButtonContainer, left <= 0);
}

void UIGameplay::UpdateReload(CharacterEntity& character) {
    if (!character.AttackState().isReloading) {
        hud::SetActive(reloadTimeContainer, false);
        return;
    }
    // The rate is clamped before it feeds both the bar and the percentage, so they agree and stay
    // in range: 0.5 fills half the bar and reads "50%".
    const float rate = std::clamp(character.FinishReloadTimeRate(), 0.0f, 1.0f);
    hud::SetActive(reloadTimeContainer, true);
    hud::SetFill(fillReloadTime, rate);
    hud::SetText(textReloadTimePercent, text::FormatN0(rate * 100.0f) + "%");
}

// The clock and the end panel need a GameNetworkManager; with another kind of manager both are
// left as they are.
void UIGameplay::UpdateMatch(CharacterEntity& character) {
    auto* manager = dynamic_cast<GameNetworkManager*>(character.Manager());
    if (manager == nullptr) return;
    const std::string clock = MatchClockText(manager->RemainsMatchTime());
    hud::SetText(textMatchCountDown, clock);
    hud::SetActive(matchCountDownContainer, !clock.empty());
    const bool ended = manager->IsMatchEnded();
    hud::SetActive(matchEndUi, ended);
    if (!ended) return;
    // Composed on every frame after the end from the rankings kept by UpdateRankings, so a table
    // that arrives after the match has ended still corrects the line.
    hud::SetText(textMatchResult, hud::MatchResultLine(lastRankings, character.GetNetId()));
    hud::SetText(textMatchReward, hud::MatchRewardLine());
    hud::SetText(
        textNextMatch,
        nextMatchAt >= 0
            ? "Next match in " + text::FormatN0(std::ceil(std::max(0.0, nextMatchAt - Time::UnscaledTime())))
            : std::string("Waiting for the next match"));
}

// Drains the queue in order of arrival, then ages what is shown. An opening vote notice sets up
// the panel and skips the notice line; any other text goes to the line, where the newest one wins.
// All times are unscaled.
void UIGameplay::UpdateNotices() {
    const double now = Time::UnscaledTime();
    for (const std::string& text : receivedNotices) {
        const std::optional<VoteNotice> vote = VoteNotice::Read(text);
        if (vote && vote->opened) {
            // The panel asks it; the line keeps the notice it shows.
            voteOpen = true;
            // The end is counted from the frame that reads the notice, on this process's own
            // clock. Clearing the answer keeps the reply to an earlier vote from showing under the
            // new question.
            voteEndsAt = now + vote->seconds;
            voteCaller = vote->caller;
            voteAnswer.clear();
            if (Text* question = textVoteQuestion.Get())
                hud::SetFittedText(*question, "Vote: " + vote->question);
            continue;
        }
        // A vote notice that is not an opening closes the panel, and its text still goes on to the
        // notice line.
        if (vote) voteOpen = false;
        noticeEndsAt = now + noticeVisibleDuration;
        if (Text* line = textNotice.Get()) hud::SetFittedText(*line, text);
    }
    receivedNotices.clear();
    // The result is due at the vote's end; a little later the panel goes without it.
    constexpr double kResultGrace = 2;
    // A fallback for a result that does not arrive: a vote due to end at 30 loses its panel once
    // the time passes 32.
    if (voteOpen && now > voteEndsAt + kResultGrace) voteOpen = false;
    hud::SetActive(noticeUi, now < noticeEndsAt);
    // Answers are sent through the local chatter, so without one the panel stays hidden although
    // the vote is still tracked.
    hud::SetActive(voteUi, voteOpen && ChatterEntity::Local() != nullptr);
    if (!voteOpen) return;
    // A long caller's name is what gets cut.
    std::string line = text::FormatN0(std::ceil(std::max(0.0, voteEndsAt - now))) + " s left";
    if (!voteAnswer.empty()) line += ", you said " + voteAnswer;
    if (!voteCaller.empty()) line += " - called by " + voteCaller;
    // The time is rounded up to whole seconds, so the line changes about once a second; comparing
    // it with the last one avoids fitting the same text again every frame.
    if (line == voteLine) return;
    voteLine = line;
    if (Text* left = textVoteTimeLeft.Get()) hud::SetFittedText(*left, line);
}

// Sends the answer as a chat command and records it locally for the time-left line. Nothing here
// waits for the server, and a second click sends again and replaces the recorded answer.
void UIGameplay::Vote(bool yes) {
    ChatterEntity* chatter = ChatterEntity::Local();
    if (!voteOpen || chatter == nullptr) return;
    chatter->CmdSendChat(yes ? "/yes" : "/no");
    voteAnswer = yes ? "yes" : "no";
}

void UIGameplay::ToggleScoreBoard() {
    isScoreBoardContainerVisible = !isScoreBoardContainerVisible;
    hud::SetActive(scoreBoardContainer, isScoreBoardContainerVisible);
}

// Keeps a copy for the end panel, which is built later, and passes the table on to the score
// widgets at once.
void UIGameplay::UpdateRankings(const std::vector<NetworkGameScore>& rankings) {
    lastRankings = rankings;
    for (const Ref<UINetworkGameScores>& s : uiGameScores)
        if (UINetworkGameScores* scores = s.Get()) scores->UpdateRankings(rankings);
}

void UIGameplay::KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) {
    UIKillNotifies* notifies = uiKillNotifies.Get();
    if (notifies == nullptr) return;
    // A weapon id the catalog does not know still produces a notice; its empty icon path makes the
    // entry hide the icon.
    if (const WeaponData* weapon = GameInstance::GetWeapon(weaponId))
        notifies->Notify(killerName, victimName, weapon->GetTitle(), weapon->iconTexture);
    else
        notifies->Notify(killerName, victimName, "Unknow Weapon", AssetPath{});
}

// Needs an unspent point. The command is followed by a new one-second hold, which withdraws the
// cards and makes UpdateAttributeOffers deal fresh ones afterwards.
void UIGameplay::AddAttribute(const std::string& name) {
    CharacterEntity* character = LocalCharacter();
    if (character == nullptr || character->statPoint.Get() == 0) return;
    character->CmdAddAttribute(name);
    // The old wait has to stop first. With purchases at 0.0 and 0.6 seconds, it would otherwise
    // allow offers again at 1.0, only 0.4 seconds after the second.
    StopRoutine(randomAttributesRoutine);
    randomAttributesRoutine = StartRoutine(SetupCanRandomAttributes());
}

void UIGameplay::Respawn() {
    if (CharacterEntity* character = LocalCharacter()) character->CmdRespawn(false);
}

void UIGameplay::WatchAdsRespawn() {
    CharacterEntity* character = LocalCharacter();
    if (character == nullptr) return;
    const GameplayManager* gameplay = GameplayManager::Singleton();
    const int32_t available = gameplay != nullptr ? gameplay->watchAdsRespawnAvailable : 0;
    // Once the ad respawns are used up, the button acts as a plain respawn. Without a gameplay
    // manager the limit is 0, so this branch is taken as well.
    if (character->watchAdsCount.Get() >= available) {
        character->CmdRespawn(false);
        return;
    }
    MonetizationManager* monetization = MonetizationManager::Singleton();
    const GameInstance* catalog = GameInstance::Singleton();
    if (monetization == nullptr || catalog == nullptr) return;
    // The callback holds a Ref instead of a bare this, because it can run after the HUD is gone.
    Ref<UIGameplay> self(this);
    monetization->ShowAd(catalog->watchAdsRespawnPlacement, [self](RemakeShowResult result) {
        // The view may end after the HUD has gone with its match.
        if (UIGameplay* hud = self.Get()) hud->OnWatchAdsRespawnResult(result);
    });
}

// Only a finished view earns the ad respawn. The character is looked up again, since it may have
// changed while the ad ran.
void UIGameplay::OnWatchAdsRespawnResult(RemakeShowResult result) {
    if (result != RemakeShowResult::Finished) return;
    if (CharacterEntity* character = LocalCharacter()) character->CmdRespawn(true);
}

void UIGameplay::UpdateAvailableItems() {
    if (GameInstance* catalog = GameInstance::Singleton()) catalog->UpdateAvailableItems();
}

void UIGameplay::ExitGame() {
    UIBlackFade* fade = blackFade.Get();
    if (fade == nullptr) {
        World::Get().Destroy(&Object());
        StopHost();
        return;
    }
    // Subscribes once, so repeated clicks during the fade do not add further StopHost handlers.
    // The subscription comes before FadeIn so that the end of the fade cannot be missed.
    if (!exitSubscribed) {
        exitSubscribed = true;
        fade->onFadeIn.Add(Life(), [this] { StopHost(); });
    }
    fade->FadeIn();
}

void UIGameplay::StopHost() {
    if (GameNetworkManager* manager = GameNetworkManager::Singleton()) manager->StopHost();
}

void UIGameplay::FadeIn() {
    if (UIBlackFade* fade = blackFade.Get()) fade->FadeIn();
}

void UIGameplay::FadeOut() {
    if (UIBlackFade* fade = blackFade.Get()) fade->FadeOut();
}

}  // namespace arena
