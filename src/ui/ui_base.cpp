/*
 * Shows and hides a screen by switching its root object's own active flag, resolving an empty root
 * before each use.
 */
#include "src/ui/ui_base.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"

namespace arena {

void UIBase::Describe(Fields<UIBase>& f) {
    f("root", &UIBase::root);
    f("hideOnAwake", &UIBase::hideOnAwake);
}

ARENA_REGISTER(UIBase)

ARENA_CALLS(UIBase) {
    calls("Show", &UIBase::Show);
    calls("Hide", &UIBase::Hide);
}

void UIBase::Awake() {
    if (isAwaken) return;
    // Set before Hide, and also by Show and Hide themselves, so a screen shown before its creation
    // step is not hidden again by hideOnAwake.
    isAwaken = true;
    ValidateRoot();
    if (hideOnAwake) Hide();
}

void UIBase::Show() {
    isAwaken = true;
    ValidateRoot();
    root->SetActive(true);
}

void UIBase::Hide() {
    isAwaken = true;
    ValidateRoot();
    root->SetActive(false);
}

bool UIBase::IsVisible() {
    ValidateRoot();
    return root->ActiveSelf();
}

void UIBase::ValidateRoot() {
    if (!root) root.Reset(&Object());
}

}  // namespace arena
