/*
 * Shows the state of a SpectatorView as two text lines checked every frame, and passes button
 * clicks back to that view. The view is looked up on each click and frame, so it may be set after
 * creation or go away.
 */
#include "src/battleroyale/ui_spectator.h"

#include <fmt/format.h>

#include "engine/scene/ref_fields.h"
#include "src/battleroyale/spectator_view.h"
#include "src/match/op_msgs.h"

namespace arena {

void UISpectator::Describe(Fields<UISpectator>& f) {
    f("watchingText", &UISpectator::watchingText);
    f("aliveText", &UISpectator::aliveText);
    f("previousButton", &UISpectator::previousButton);
    f("nextButton", &UISpectator::nextButton);
}

ARENA_REGISTER(UISpectator)

std::string UISpectator::WatchingLine(const std::string& playerName, bool anyone) {
    return anyone ? "Watching " + playerName : "Nobody left to watch";
}

std::string UISpectator::AliveLine(int alive) {
    return fmt::format("{} alive", alive);
}

void UISpectator::OnCreate() {
    if (Button* b = previousButton.Get())
        b->onClick.Add(Life(), [this] {
            if (SpectatorView* v = view.Get()) v->Previous();
        });
    if (Button* b = nextButton.Get())
        b->onClick.Add(Life(), [this] {
            if (SpectatorView* v = view.Get()) v->Next();
        });
}

void UISpectator::OnFrame() {
    const SpectatorView* v = view.Get();
    // Without a view the texts keep what they last showed.
    if (v == nullptr) return;
    const OpMsgSpectating& state = v->State();
    // EmptyNetId stands for nobody being watched; the player name is then ignored.
    const std::string watching = WatchingLine(state.playerName, state.netId != EmptyNetId);
    const std::string alive = AliveLine(state.alive);
    // Both texts are set only when the line differs, so an unchanged HUD isn't written again every
    // frame.
    if (Text* t = watchingText.Get(); t != nullptr && t->GetText() != watching) t->SetText(watching);
    if (Text* t = aliveText.Get(); t != nullptr && t->GetText() != alive) t->SetText(alive);
}

}  // namespace arena
