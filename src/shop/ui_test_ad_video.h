#pragma once
// UITestAdVideo: the local test ad service's video stand-in. Its panel is shown while a test view
// runs, counting down the view's authored seconds; its close button ends the view early, which
// reports Skipped and pays nothing.

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class LocalTestAdService;
class Text;

class UITestAdVideo : public SceneComponent {
    ARENA_OBJECT(UITestAdVideo, SceneComponent)
public:
    Ref<SceneObject> panel;   ///< shown exactly while a view runs
    Ref<Text> textCountdown;  ///< "Ends in 3 s"
    Ref<Text> textPlacement;  ///< the placement being shown

    /// Ends the running view early (Skipped).
    void Close();

    static void Describe(Fields<UITestAdVideo>& f);

protected:
    void OnFrame() override;

private:
    /// The local test service on the MonetizationManager's object; null when there is none.
    static LocalTestAdService* Service();

    bool wasShowing = false;
    double startedAt = 0;  ///< real seconds since start-up when the view began
};

}  // namespace arena
