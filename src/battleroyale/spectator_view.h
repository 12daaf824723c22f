#pragma once
// SpectatorView: a device without a living character in a battle royale (out of the match, or
// come after the gathering) watches it. The server picks whom it watches among the living
// (OpMsgSpectate / OpMsgSpectating) and sends what is around them; this follows that character
// with the follow camera, switches to the next or previous one on the "SpectateNext" /
// "SpectatePrevious" buttons (Tab or the right arrow, the left arrow; the HUD's buttons), and shows the
// UISpectator HUD. Placed in the island scene; it does nothing on a dedicated server.

#include <cstdint>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"

namespace arena {

class BaseNetworkGameCharacter;
class OpMsgSpectating;
class Transform;

class SpectatorView : public SceneComponent {
    ARENA_OBJECT(SpectatorView, SceneComponent)
public:
    static constexpr const char* kNextButton = "SpectateNext";
    static constexpr const char* kPreviousButton = "SpectatePrevious";

    TemplateRef<SceneObject> hud;  ///< the UISpectator template, cloned while watching

    static void Describe(Fields<SpectatorView>& f);

    bool IsWatching() const { return watching; }
    /// Asks the server for the next / previous living character.
    void Next();
    void Previous();
    /// Whom the server says this device watches (netId EmptyNetId: nobody left alive).
    const OpMsgSpectating& State() const;
    /// The watched character's copy on this device; null until it has arrived.
    BaseNetworkGameCharacter* Watched() const;

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    bool ShouldWatch() const;
    void StartWatching();
    void StopWatching();
    void Follow();

    bool watching = false;
    Ref<SceneObject> hudObject;
};

}  // namespace arena
