#pragma once
// UIGameplay: the in-match screen of every mode. Each frame it shows the local player's level,
// experience, stat points, hit points, armour, reload progress, the match clock and the end of
// the match; while the player is dead, the respawn panel with its countdown and the ad-paid
// respawn. It lists the weapon slots and the pickups in reach as buttons, offers attributes for
// stat points, and hosts the kill feed, the score tables, the server's notices and an open vote.
// The rule's client set-up clones it; the game network manager and the local character find it
// by type (GameplayHud). Its buttons call the public operations below by authored calls.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/timed_routine.h"
#include "src/combat/gameplay_hud.h"
#include "src/data/monetization_manager.h"
#include "src/rewards/ad_network_interstitial.h"

namespace arena {

class CharacterEntity;
class GameNetworkManager;
class Image;
class Text;
class UIBlackFade;
class UIEquippedWeapon;
class UIKillNotifies;
class UINetworkGameScores;
class UIPickupWeapon;
class UIRandomAttributes;

class UIGameplay : public GameplayHud {
    ARENA_OBJECT(UIGameplay, GameplayHud)
public:
    using RemakeShowResult = MonetizationManager::RemakeShowResult;

    Ref<Text> textLevel;             ///< "LV " + level
    Ref<Text> textExp;               ///< experience "/" experience of the next level
    Ref<Image> fillExp;              ///< experience / experience needed
    Ref<Text> textStatPoint;         ///< unspent stat points
    Ref<Text> textHp;                ///< TotalHp, the maximum
    Ref<Text> textArmor;             ///< TotalArmor
    Ref<Text> textRespawnCountDown;  ///< seconds before a respawn is allowed
    Ref<Text> textWatchedAdsCount;   ///< ad respawns left "/" available
    Ref<Text> textMatchCountDown;    ///< match time left, "m:ss"
    Ref<UIBlackFade> blackFade;
    Ref<SceneObject> respawnUiContainer;
    Ref<SceneObject> respawnButtonContainer;
    Ref<SceneObject> reloadTimeContainer;
    Ref<SceneObject> scoreBoardContainer;
    Ref<Image> fillReloadTime;        ///< reload progress 0-1
    Ref<Text> textReloadTimePercent;  ///< reload progress "N%"
    std::vector<Ref<UINetworkGameScores>> uiGameScores;
    Ref<UIKillNotifies> uiKillNotifies;
    std::vector<Ref<UIEquippedWeapon>> equippedWeapons;  ///< entry j shows slot j
    std::vector<Ref<UIPickupWeapon>> pickupWeapons;
    Ref<SceneObject> pickupWeaponContainer;  ///< shown while any pickup is in reach
    Ref<SceneObject> matchEndUi;             ///< shown once the match has ended
    std::vector<Ref<SceneObject>> mobileOnlyUis;
    std::vector<Ref<SceneObject>> hidingIfDedicateServerUis;

    // The bars and the end panel of this screen's layout (each skipped when empty).
    Ref<Text> textHpCurrent;     ///< current hit points, beside textHp
    Ref<Image> fillHp;           ///< hit points / TotalHp
    Ref<Text> textArmorCurrent;  ///< current armour, beside textArmor
    Ref<Image> fillArmor;        ///< armour / TotalArmor
    Ref<Text> textMatchResult;   ///< the winner, and the local player's place
    Ref<Text> textMatchReward;   ///< the reward drawn for that place
    Ref<Text> textNextMatch;     ///< the next match's countdown
    /// Attribute cards, dealt anew each time they are offered: while stat points are unspent,
    /// except for a second after each purchase.
    Ref<UIRandomAttributes> uiRandomAttributes;
    Ref<SceneObject> randomAttributesContainer;
    /// Shown while this process's client plays without a character of its own (a late joiner
    /// of a battle royale watches until the next match).
    Ref<SceneObject> spectatingUi;
    Ref<SceneObject> matchCountDownContainer;  ///< the clock's plate: hidden while it reads nothing
    // The server's notices (an operator's say, the steps of a players' vote) under the clock, and
    // the open vote with its answer buttons (each part skipped when empty).
    Ref<SceneObject> noticeUi;        ///< the notice line's plate, shown while a notice lasts
    Ref<Text> textNotice;             ///< the newest notice, cut to its rectangle
    float noticeVisibleDuration = 6;  ///< seconds a notice stays shown; a newer one replaces it
    Ref<SceneObject> voteUi;          ///< shown while a players' vote is open and this player plays
    Ref<Text> textVoteQuestion;       ///< "Vote: kick Ann"
    Ref<Text> textVoteTimeLeft;       ///< "12 s left", the answer given, the caller
    /// Unscaled time the next match starts, when this process knows it (the host that runs the
    /// cycle sets it); below 0: not known, the panel says it waits.
    double nextMatchAt = -1;
    std::string interstitialAppId;     ///< the ad network's application id (setting)
    std::string interstitialAdUnitId;  ///< the interstitial ad unit shown at a death (setting)

    static void Describe(Fields<UIGameplay>& f);

    /// Score tables arrive from the game network manager.
    void UpdateRankings(const std::vector<NetworkGameScore>& rankings) override;
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId) override;
    void AddAttribute(const std::string& name);
    void Respawn();
    void WatchAdsRespawn();
    void OnWatchAdsRespawnResult(RemakeShowResult result);
    void UpdateAvailableItems();
    /// Leaves the match: at once without a fade, else once the screen is black.
    void ExitGame();
    void FadeIn();
    void FadeOut() override;
    /// Shows or hides the full score board (the Tab key, the score button).
    void ToggleScoreBoard();
    /// Answers the open vote through the local player's chatter, as the chat line would say it.
    void VoteYes() { Vote(true); }
    void VoteNo() { Vote(false); }

    /// The local player's character, or null (spectating, a dedicated server).
    static CharacterEntity* LocalCharacter();
    bool IsScoreBoardVisible() const { return isScoreBoardContainerVisible; }
    bool CanRandomAttributes() const { return canRandomAttributes; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

private:
    TimedRoutine SetupCanRandomAttributes();
    void UpdateNetworkVisibility();
    void UpdateOwnState(CharacterEntity& character);
    void UpdateRespawn(CharacterEntity& character);
    void UpdateWeaponSlots(CharacterEntity& character);
    void UpdatePickups(CharacterEntity& character);
    void UpdateReload(CharacterEntity& character);
    void UpdateMatch(CharacterEntity& character);
    void UpdateAttributeOffers(CharacterEntity& character);
    void StopHost();
    void Vote(bool yes);
    /// Takes the notices received since the last frame and ages the shown ones.
    void UpdateNotices();

    bool isNetworkActiveDirty = false;
    bool isRespawnShown = false;
    bool isShowAds = false;
    bool isScoreBoardContainerVisible = false;
    bool canRandomAttributes = false;
    bool exitSubscribed = false;
    bool attributesOffered = false;
    std::unique_ptr<AdNetworkInterstitial> interstitial;  ///< made when the HUD is enabled
    RoutineHandle randomAttributesRoutine;
    std::vector<NetworkGameScore> lastRankings;
    std::vector<std::string> receivedNotices;  ///< since the last frame (the handler only records)
    double noticeEndsAt = 0;                   ///< unscaled time the shown notice goes
    bool voteOpen = false;
    double voteEndsAt = 0;  ///< unscaled time the open vote's own clock runs out
    std::string voteCaller;
    std::string voteAnswer;
    std::string voteLine;  ///< the time-left line last shown
};

/// "m:ss" of a positive time left (125 s read 2:05), empty otherwise.
std::string MatchClockText(float secondsLeft);

}  // namespace arena
