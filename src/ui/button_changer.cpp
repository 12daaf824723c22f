/*
 * Switches a button between a normal and a pressed look. OnStart and the two pointer handlers all
 * go through Apply, which picks one side of each authored pair and writes it to whichever targets
 * are set.
 */
#include "src/ui/button_changer.h"

#include "engine/reflect/data_asset_fields.h"
#include "engine/reflect/math_field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace arena {

void ButtonChanger::Describe(Fields<ButtonChanger>& f) {
    f("rect", &ButtonChanger::rect);
    f("image", &ButtonChanger::image);
    f("text", &ButtonChanger::text);
    f("shadow", &ButtonChanger::shadow);
    f("normalSprite", &ButtonChanger::normalSprite);
    f("pressedSprite", &ButtonChanger::pressedSprite);
    f("normalSize", &ButtonChanger::normalSize);
    f("pressedSize", &ButtonChanger::pressedSize);
    f("normalTextColor", &ButtonChanger::normalTextColor);
    f("pressedTextColor", &ButtonChanger::pressedTextColor);
    f("normalShadowColor", &ButtonChanger::normalShadowColor);
    f("pressedShadowColor", &ButtonChanger::pressedShadowColor);
}

ARENA_REGISTER(ButtonChanger)

void ButtonChanger::OnStart() {
    // Puts the authored normal look in place at start, so the button does not wait for a first
    // press and release to get it.
    Apply(false);
}

void ButtonChanger::OnPointerDown(const PointerEvent&) {
    Apply(true);
}

void ButtonChanger::OnPointerUp(const PointerEvent&) {
    Apply(false);
}

void ButtonChanger::Apply(bool pressed) {
    // An unauthored sprite keeps the button's own rather than blanking it.
    const AssetPath& sprite = pressed ? pressedSprite : normalSprite;
    if (Image* i = image.Get(); i && !sprite.Empty()) i->SetSprite(sprite);
    // Unlike the sprite, size and colours have no test for being unauthored: once a target is set,
    // both values of its pair are written as they stand, so both need authoring.
    if (RectTransform* r = rect.Get()) r->SetSizeDelta(pressed ? pressedSize : normalSize);
    if (Text* t = text.Get()) t->SetColor(pressed ? pressedTextColor : normalTextColor);
    if (Graphic* s = shadow.Get()) s->SetColor(pressed ? pressedShadowColor : normalShadowColor);
}

}  // namespace arena
