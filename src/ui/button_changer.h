#pragma once
// ButtonChanger: swaps a button's sprite, size and colours while a pointer holds it, for
// buttons whose pressed look is more than a tint. Every target is optional; an empty sprite
// leaves the image's own.

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/pointer_events.h"

namespace arena {

class RectTransform;
class Image;
class Graphic;
class Text;

class ButtonChanger : public SceneComponent, public PointerDownHandler, public PointerUpHandler {
    ARENA_OBJECT(ButtonChanger, SceneComponent)
public:
    Ref<RectTransform> rect;
    Ref<Image> image;
    Ref<Text> text;
    Ref<Graphic> shadow;  ///< the graphic drawn as the text's shadow
    AssetPath normalSprite;
    AssetPath pressedSprite;
    Vector2 normalSize;
    Vector2 pressedSize;
    Color normalTextColor = Color::White();
    Color pressedTextColor = Color::White();
    Color normalShadowColor{0, 0, 0, 0.5f};
    Color pressedShadowColor{0, 0, 0, 0.5f};

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    static void Describe(Fields<ButtonChanger>& f);

protected:
    void OnStart() override;

private:
    void Apply(bool pressed);
};

}  // namespace arena
