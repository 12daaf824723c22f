/*
 * Shows one attribute on a card and remembers it, so that a later click can pass its name to the
 * HUD. SetAttribute must have stored an attribute and uiGameplay must be set before a click has an
 * effect.
 */
#include "src/hud/ui_random_attribute.h"

#include "engine/anim/animator.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/data/character_attributes.h"
#include "src/hud/ui_gameplay.h"

namespace arena {

void UIRandomAttribute::Describe(Fields<UIRandomAttribute>& f) {
    f("textTitle", &UIRandomAttribute::textTitle);
    f("textDescription", &UIRandomAttribute::textDescription);
    f("icon", &UIRandomAttribute::icon);
    f("animator", &UIRandomAttribute::animator);
    f("animatorStateName", &UIRandomAttribute::animatorStateName);
    f("uiGameplay", &UIRandomAttribute::uiGameplay);
}

ARENA_REGISTER(UIRandomAttribute)

ARENA_CALLS(UIRandomAttribute) {
    calls("OnClickAddAttribute", &UIRandomAttribute::OnClickAddAttribute);
}

void UIRandomAttribute::SetAttribute(CharacterAttributes* a) {
    // Stored before the null check: passing null makes the button do nothing, while the texts and
    // icon keep the last attribute.
    attribute = a;
    if (a == nullptr) return;
    if (Text* t = textTitle.Get()) t->SetText(a->title);
    if (Text* t = textDescription.Get()) t->SetText(a->description);
    if (RawImage* i = icon.Get()) i->SetTexturePath(a->icon);
    if (Animator* anim = animator.Get()) anim->Play(animatorStateName);
}

void UIRandomAttribute::OnClickAddAttribute() {
    if (attribute == nullptr) return;
    // Only the name is handed over; the card keeps its attribute, so another click sends the same
    // name again.
    if (UIGameplay* hud = uiGameplay.Get()) hud->AddAttribute(attribute->Name());
}

}  // namespace arena
