#pragma once
// UIBase: the show/hide base of every dialog-like screen. A screen is visible exactly when its
// root object itself is active (a hidden parent does not count). Authored buttons show and hide
// it through the calls "UIBase.Show" and "UIBase.Hide".

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class UIBase : public SceneComponent {
    ARENA_OBJECT(UIBase, SceneComponent)
public:
    Ref<SceneObject> root;     ///< the object shown and hidden; this component's own when empty
    bool hideOnAwake = false;  ///< hidden as it is created, unless shown or hidden before that

    virtual void Show();
    virtual void Hide();
    virtual bool IsVisible();
    /// An empty root becomes this component's own object.
    void ValidateRoot();

    static void Describe(Fields<UIBase>& f);

protected:
    void OnCreate() override { Awake(); }
    /// The creation step; screens that replace it decide whether to run this one.
    virtual void Awake();
    /// The creation step has run, or the screen was shown or hidden first.
    bool IsAwaken() const { return isAwaken; }

private:
    bool isAwaken = false;
};

}  // namespace arena
