/*
 * Redraws the match HUD each frame from the battle-royale manager: phase message, countdown,
 * gauge, alive count and drop button. OnCreate takes the singleton slot, hides the rank panel,
 * subscribes to the rank event and clones the general HUD, whose parts it then arranges. The rank
 * panel goes the other way round: the event opens it, and the frame loop closes it when a new
 * gathering begins. Drop requests by click and by key meet in OnClickSpawn.
 */
#include "src/battleroyale/ui_br_gameplay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/app/application.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_character.h"

namespace arena {

void UIBRGameplayHudPart::Describe(Fields<UIBRGameplayHudPart>& f) {
    f("path", &UIBRGameplayHudPart::path)("active", &UIBRGameplayHudPart::active);
    f("moved", &UIBRGameplayHudPart::moved)("anchoredPosition", &UIBRGameplayHudPart::anchoredPosition);
}

ARENA_REGISTER(UIBRGameplayHudPart)

void UIBRGameplay::Describe(Fields<UIBRGameplay>& f) {
    f("uiSpawn", &UIBRGameplay::uiSpawn)("uiRankResult", &UIBRGameplay::uiRankResult);
    f("textRank", &UIBRGameplay::textRank)("textGameState", &UIBRGameplay::textGameState);
    f("textAlivePlayers", &UIBRGameplay::textAlivePlayers);
    f("textCurrentTimeCount", &UIBRGameplay::textCurrentTimeCount);
    f("currentTimeCountGage", &UIBRGameplay::currentTimeCountGage);
    f("gameStateWarnVisibleDuration", &UIBRGameplay::gameStateWarnVisibleDuration);
    f("dropKey", &UIBRGameplay::dropKey)("textSpawnKey", &UIBRGameplay::textSpawnKey);
    f("gameplayHudTemplate", &UIBRGameplay::gameplayHudTemplate)("gameplayHudParts",
                                                                 &UIBRGameplay::gameplayHudParts);
}

ARENA_REGISTER(UIBRGameplay)

ARENA_CALLS(UIBRGameplay) {
    // These strings are the names the handlers are called by, so renaming a method leaves them
    // valid but changing a string breaks whatever refers to it.
    calls("OnClickSpawn", &UIBRGameplay::OnClickSpawn);
    calls("ShowRankResult", &UIBRGameplay::ShowRankResult);
}

namespace {

Ref<UIBRGameplay>& Slot() {
    static Ref<UIBRGameplay> slot;
    return slot;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Slot().Reset(); });

// Null both when there is no local character and when that character lacks the battle-royale part;
// callers must check.
BRCharacterEntityExtra* LocalExtra() {
    BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
    return local != nullptr ? local->GetComponent<BRCharacterEntityExtra>() : nullptr;
}

void Show(SceneObject* object, bool shown) {
    // Setting only on a change lets callers run this every frame without switching the object
    // again and again.
    if (object != nullptr && object->ActiveSelf() != shown) object->SetActive(shown);
}

// An empty value means hidden: the object is switched off and its old string stays in it until the
// next non-empty value.
void Show(Text* text, const std::string& value) {
    if (text == nullptr) return;
    Show(&text->Object(), !value.empty());
    if (!value.empty()) text->SetText(value);
}

}  // namespace

UIBRGameplay* UIBRGameplay::Singleton() {
    return Slot().Get();
}

std::string UIBRGameplay::TimeText(float seconds) {
    // A countdown that ran past zero, or garbage, reads as none left.
    const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::max(0.0f, seconds)) : 0;
    // Fractions are cut off, not rounded: 65.9 s gives 65, so "01:05". Minutes wrap at the hour:
    // 3725 s is 62 minutes and 5 seconds, shown as "02:05".
    return fmt::format("{:02}:{:02}", whole / 60 % 60, whole % 60);
}

std::string UIBRGameplay::GameStateText(const BRGameplayManager& manager, float passed,
                                        const std::string& timeText) const {
    // With the default of 3 s, a 30 s phase shows its message at 28 s left (2 s passed) and drops
    // it at 26 s left (4 s passed). The two waiting phases ignore this and keep their message
    // throughout.
    const bool warn = passed < gameStateWarnVisibleDuration;
    switch (manager.currentState.Get()) {
        case BRState::WaitingForPlayers:
            return "Waiting for players...\n" + timeText;
        case BRState::WaitingForFirstCircle:
            return "Safe zone will appear in\n" + timeText;
        case BRState::ShrinkDelaying:
            return warn ? "Safe zone shrinking in\n" + timeText : "";
        case BRState::Shrinking:
            return warn ? "Safe zone is shrinking" : "";
        case BRState::LastCircle:
            return "";
    }
    // Reached only if the state holds a value outside the cases above; it then shows no message.
    return "";
}

void UIBRGameplay::OnCreate() {
    Slot().Reset(this);
    Show(uiRankResult.Get(), false);
    BRCharacterEntityExtra::onShowRankResult().Add(this, &UIBRGameplay::ShowRankResult);
    if (Text* hint = textSpawnKey.Get()) {
        hint->SetText(dropKey);
        // The hint follows the same two conditions as DropKeyPressed, an assigned key and no
        // mobile platform, so it isn't shown where the key does nothing.
        Show(&hint->Object(), !dropKey.empty() && !Application::IsMobilePlatform());
    }
    // The second test keeps a general HUD that already exists from being cloned twice.
    if (gameplayHudTemplate && !gameplayHud) {
        gameplayHud.Reset(World::Get().Clone(*gameplayHudTemplate.Get()));
        if (SceneObject* hud = gameplayHud.Get()) ArrangeGameplayHud(*hud);
    }
}

void UIBRGameplay::ArrangeGameplayHud(SceneObject& hud) const {
    // Parts are applied in list order, so if two entries share a path the later one decides.
    for (const UIBRGameplayHudPart& part : gameplayHudParts) {
        Transform* found = hud.GetTransform().Find(part.path);
        if (found == nullptr) {
            Log::Warning("[UIBRGameplay] the general HUD '{}' has no part '{}'", hud.Name(), part.path);
            // A wrong path costs only its own entry; the remaining parts are still arranged.
            continue;
        }
        SceneObject& object = found->Object();
        Show(&object, part.active);
        // The position is changed only for parts marked `moved`; the others keep the template's
        // own layout.
        if (auto* rect = object.GetComponent<RectTransform>(); rect != nullptr && part.moved)
            rect->SetAnchoredPosition(part.anchoredPosition);
    }
}

void UIBRGameplay::OnDestroy() {
    // Clears the slot only if it still points here, so a HUD created later stays reachable.
    if (Slot().Get() == this) Slot().Reset();
    // The clone is an object of its own, so it has to be destroyed explicitly along with this one.
    if (SceneObject* hud = gameplayHud.Get()) World::Get().Destroy(hud);
}

void UIBRGameplay::OnFrame() {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    // Without a manager the texts and the button simply keep what they showed last.
    if (manager == nullptr) return;
    const float duration = manager->currentDuration.Get();
    const float countdown = manager->CurrentCountdown();
    const std::string timeText = TimeText(countdown);
    if (Text* t = textCurrentTimeCount.Get()) t->SetText(timeText);
    // The gauge fills as time passes: 20 s with 5 s left gives (20 - 5) / 20 = 0.75. A phase with
    // no duration shows a full gauge, which also avoids dividing by zero.
    if (Image* gage = currentTimeCountGage.Get())
        gage->SetFillAmount(duration != 0 ? (duration - countdown) / duration : 1);
    if (Text* t = textAlivePlayers.Get())
        t->SetText(text::FormatN0(manager->countAliveCharacters.Get()) + "/" +
                   text::FormatN0(manager->countAllCharacters.Get()));
    // Time passed is derived as duration minus countdown, the same difference the gauge uses.
    Show(textGameState.Get(), GameStateText(*manager, duration - countdown, timeText));
    UpdateSpawnButton(*manager);
    // A HUD that outlives its match shows the last rank until the next gathering begins.
    const BRState state = manager->currentState.Get();
    // Acts on the change into the gathering, not on the state itself, so a rank shown during the
    // gathering is not hidden again on the next frame.
    if (state == BRState::WaitingForPlayers && seenState != BRState::WaitingForPlayers)
        Show(uiRankResult.Get(), false);
    // Must come after the comparison above, which needs the previous frame's value.
    seenState = state;
}

void UIBRGameplay::UpdateSpawnButton(const BRGameplayManager& manager) {
    SceneObject* button = uiSpawn.Get();
    // With no local character the button is left untouched, even while players are gathering.
    if (button == nullptr || BaseNetworkGameCharacter::Local() == nullptr) return;
    if (manager.currentState.Get() == BRState::WaitingForPlayers) {
        Show(button, false);
        return;
    }
    // Without the battle-royale part the button is left as it is.
    const BRCharacterEntityExtra* extra = LocalExtra();
    if (extra == nullptr) return;
    // `isSpawned` is replicated, so the button disappears when the server's answer arrives and not
    // at the click.
    Show(button, !extra->isSpawned.Get());
    // Checked after Show, and through the whole hierarchy, so the key works only while the button
    // is really on screen and not under a hidden parent.
    if (button->ActiveInHierarchy() && DropKeyPressed()) OnClickSpawn();
}

bool UIBRGameplay::DropKeyPressed() const {
    // An F typed into the chat line is a letter, not a drop.
    return !dropKey.empty() && !Application::IsMobilePlatform() && !EventSystem::IsTextInputFocused() &&
           Input::GetKeyDown(dropKey);
}

void UIBRGameplay::OnClickSpawn() {
    // Sends the request only; nothing local changes, so a refused drop needs no undoing.
    if (BRCharacterEntityExtra* extra = LocalExtra()) extra->CmdCharacterSpawn();
}

void UIBRGameplay::ShowRankResult(int rank) {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    // The room size comes from the manager, so without one the panel stays closed instead of
    // showing half a result.
    if (manager == nullptr) return;
    if (Text* t = textRank.Get())
        t->SetText(text::FormatN0(rank) + "/" + text::FormatN0(manager->countAllCharacters.Get()));
    // Opened after the text is set, so the panel never appears with an earlier rank.
    Show(uiRankResult.Get(), true);
}

}  // namespace arena
