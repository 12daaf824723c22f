#pragma once
// UISpectator: the small HUD of a device that watches a battle royale
// (assets/templates/UISpectator.json): whom it watches, how many are alive, and buttons for the
// previous and next living character. SpectatorView clones it while watching and sets `view`.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace arena {

class SpectatorView;

class UISpectator : public SceneComponent {
    ARENA_OBJECT(UISpectator, SceneComponent)
public:
    Ref<Text> watchingText;  ///< "Watching <name>", or that nobody is left
    Ref<Text> aliveText;     ///< "<n> alive"
    Ref<Button> previousButton;
    Ref<Button> nextButton;
    Ref<SpectatorView> view;  ///< set by the view that shows this HUD

    static void Describe(Fields<UISpectator>& f);

    /// The two lines as shown now.
    static std::string WatchingLine(const std::string& playerName, bool anyone);
    static std::string AliveLine(int alive);

protected:
    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace arena
