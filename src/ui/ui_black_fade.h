#pragma once
// UIBlackFade: a full-screen black overlay that fades in (to black) and out (to clear), raising
// an event when each fade completes. Leaving a match waits for black before the host stops; a
// match starts black and clears. A fade to black always starts from clear and a fade to clear
// from black, whatever the alpha was; while fading and once black, the overlay stops clicks.

#include <vector>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/ui_call.h"

namespace arena {

class CanvasGroup;

class UIBlackFade : public SceneComponent, public UiCallSource {
    ARENA_OBJECT(UIBlackFade, SceneComponent)
public:
    enum class FadeState { None = 0, FadeInDone = 1, FadeOutDone = 2 };

    Ref<CanvasGroup> blackFade;          ///< its alpha is the blackness; its pointer blocking stops clicks
    float fadeInSpeed = 5;               ///< towards black, per second
    float fadeOutSpeed = 3;              ///< towards clear, per second
    bool prepareFadeOutOnStart = false;  ///< start black
    bool fadeOutOnStart = false;         ///< start black and fade out at once
    Event<> onFadeIn;                    ///< fully black
    Event<> onFadeOut;                   ///< fully clear
    std::vector<UiCall> onFadeInCalls;
    std::vector<UiCall> onFadeOutCalls;

    void FadeIn();
    void FadeOut();
    FadeState CurrentFadeState() const { return state; }

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;
    static void Describe(Fields<UIBlackFade>& f);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    FadeState state = FadeState::None;
    bool isFadeIn = false;
    bool isFadeOut = false;
    bool isInitFadeIn = false;
    bool isInitFadeOut = false;
};

}  // namespace arena
