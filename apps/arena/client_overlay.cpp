/*
 * Shows the state of the match as three text panels over the game. Create builds the canvas and
 * panels once, and OnLateFrame then writes their texts from the session and the local character on
 * each late frame. The canvas survives scene loads, so one overlay serves match after match and is
 * hidden while the menu scene is active. The component keeps a reference to each label only; a
 * panel is shown or hidden through its label's parent. Nothing is written back to the session or
 * the character.
 */
#include "apps/arena/client_overlay.h"

#include <fmt/format.h>

#include "apps/arena/client_menu.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/combat/character_entity.h"

namespace arena::client {

ARENA_REGISTER(ClientOverlay)

namespace {

constexpr float kMargin = 12;
constexpr float kFontSize = 20;

/// A text in a panel anchored at a corner of the screen (`corner` 0-1 on each axis).
Text* MakePanel(SceneObject& canvas, const char* name, Vector2 corner, Vector2 size, HorizontalAlignment h) {
    SceneObject* panel = World::Get().CreateObject(name, &canvas.GetTransform());
    auto* rect = panel->AddComponent<RectTransform>();
    // Both anchors and the pivot sit on the same corner, so the size delta is the panel's full
    // size and the panel grows inwards from that corner.
    rect->SetAnchors(corner, corner);
    rect->SetPivot(corner);
    rect->SetSizeDelta(size);
    // The margin has to point into the screen, so its sign depends on the side. Corner (1, 1)
    // gives (-12, -12), corner (0, 1) gives (12, -12).
    rect->SetAnchoredPosition({corner.x > 0.5f ? -kMargin : kMargin, corner.y > 0.5f ? -kMargin : kMargin});
    panel->AddComponent<Graphic>()->SetColor(Color(0, 0, 0, 0.45f));

    SceneObject* label = World::Get().CreateObject(std::string(name) + "Text", &panel->GetTransform());
    auto* labelRect = label->AddComponent<RectTransform>();
    // The label stretches with its panel and stays 12 narrower and 8 lower: in the 560 by 40
    // status panel it is 548 by 32.
    labelRect->SetAnchors({0, 0}, {1, 1});
    labelRect->SetSizeDelta({-12, -8});
    auto* text = label->AddComponent<Text>();
    text->SetFontSize(kFontSize);
    text->SetAlignment(h, VerticalAlignment::Top);
    text->SetRaycastTarget(false);
    // Neither the text nor its background takes the pointer. The canvas sorts above the match's
    // screens, so it would otherwise catch clicks meant for the controls under it.
    panel->GetComponent<Graphic>()->SetRaycastTarget(false);
    return text;
}

// A label that no longer exists reads as an empty text.
std::string ReadText(const Ref<Text>& text) {
    const Text* t = text.Get();
    return t ? t->GetText() : "";
}

/// What a connected device without a character waits for: its join, or the next match when it
/// came after a battle royale's gathering.
std::string WaitingLine() {
    const BRGameplayManager* zone = BRGameplayManager::Singleton();
    // Without a battle royale manager, or when this device does not sit the match out, the missing
    // character only means that the join is still under way.
    if (zone == nullptr || !zone->SitsOut()) return "Joining...";
    return zone->NextMatchFollows() ? "Battle royale in progress - watching until the next match begins"
                                    : "Battle royale in progress - watching it to its end";
}

}  // namespace

std::string StatusLine(int hp, int totalHp, int armor, int totalArmor, int ammo, int reserveAmmo, int level) {
    return fmt::format("HP {}/{}   Armour {}/{}   Ammo {}/{}   Level {}", hp, totalHp, armor, totalArmor,
                       ammo, reserveAmmo, level);
}

// The overlay holds the session through a Ref and does not own it. The returned component belongs
// to the new canvas object, so the caller must not delete it.
ClientOverlay* ClientOverlay::Create(ClientSession& session) {
    SceneObject* canvas = World::Get().CreateObject("ClientOverlay");
    canvas->SetSurviveSceneLoads(true);
    canvas->AddComponent<RectTransform>();
    auto* c = canvas->AddComponent<Canvas>();
    c->sortOrder = 100;  // over the match's own screens
    auto* overlay = canvas->AddComponent<ClientOverlay>();
    overlay->session = &session;
    // The y of a corner is 1 at the top: status goes to the top left, scores to the top right and
    // the kill feed to the bottom right.
    overlay->status = MakePanel(*canvas, "Status", {0, 1}, {560, 40}, HorizontalAlignment::Left);
    overlay->scores = MakePanel(*canvas, "Scores", {1, 1}, {340, 250}, HorizontalAlignment::Left);
    overlay->killFeed = MakePanel(*canvas, "KillFeed", {1, 0}, {420, 150}, HorizontalAlignment::Right);
    return overlay;
}

std::string ClientOverlay::StatusText() const {
    return ReadText(status);
}
std::string ClientOverlay::ScoresText() const {
    return ReadText(scores);
}
std::string ClientOverlay::KillFeedText() const {
    return ReadText(killFeed);
}

void ClientOverlay::OnLateFrame() {
    const ClientSession* s = session.Get();
    // Without a session the panels keep their last texts and visibility.
    if (s == nullptr) return;
    // The menu has its own screen; the overlay is the match's.
    const bool shown = SceneManager::ActiveSceneName() != kMenuScene;
    // The kill feed is left out of this loop because its panel also depends on whether it has
    // entries. Switching the parent hides the background together with the label.
    for (const Ref<Text>* panelText : {&status, &scores})
        if (Text* t = panelText->Get())
            if (Transform* panel = t->GetTransform().Parent()) panel->Object().SetActive(shown);
    // Null when there is no local character or it is of another type; the line chosen from the
    // connection state then stays.
    const auto* me = dynamic_cast<const CharacterEntity*>(BaseNetworkGameCharacter::Local());
    std::string line = s->IsConnected() ? WaitingLine() : "Connecting...";
    if (me != nullptr) {
        const EquippedWeapon slot = me->CurrentEquippedWeapon();
        line = me->hp <= 0 ? "Dead - press Space to respawn"
                           : StatusLine(me->hp.Get(), me->TotalHp(), me->armor.Get(), me->TotalArmor(),
                                        slot.currentAmmo, slot.currentReserveAmmo, me->level.Get());
    }
    if (Text* t = status.Get()) t->SetText(line);

    std::string table = s->RuleName().empty() ? "Scores" : s->RuleName();
    table += "\n#  name              score  K/D";
    int rank = 0;
    for (const NetworkGameScore& row : s->Scores()) {
        // Prints rows 1 to 8 and stops at the ninth. Rows keep the order the session gives them;
        // nothing is sorted here.
        if (++rank > 8) break;
        // Names are padded to 16 characters and also cut there, so a name of 20 loses its last
        // four and does not push the score to the right.
        table += fmt::format("\n{:<2} {:<16.16}  {:>5}  {}/{}", rank, row.playerName, row.score,
                             row.killCount, row.dieCount);
    }
    if (Text* t = scores.Get()) t->SetText(table);

    // The line break goes before each entry except the first. Every entry adds at least its
    // brackets, so an empty string means no entries, which the panel's visibility below relies on.
    std::string feed;
    for (const KillFeedEntry& k : s->KillFeed())
        feed +=
            (feed.empty() ? "" : "\n") + fmt::format("{} [{}] {}", k.killerName, k.weaponId, k.victimName);
    if (Text* t = killFeed.Get()) {
        t->SetText(feed);
        // An empty feed shows no panel either.
        if (Transform* panel = t->GetTransform().Parent()) panel->Object().SetActive(shown && !feed.empty());
    }
}

}  // namespace arena::client
