/*
 * Builds the layout from scratch on each call: the characters' canvases are gathered without
 * duplicates, projected through the camera to screen rectangles without their offsets, sorted from
 * the bottom of the screen up and placed one by one. Each is raised until it clears those already
 * placed, and the raise is written back as the anchored position. ScreenRectOf projects the same
 * way but reports the plate with its current offset.
 */
#include "src/combat/overhead_plates.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/render_registry.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"

namespace arena {

namespace {

// Tries the name text first and the hit-point bar second, so a character with only one of them
// still has a plate. Null when neither leads to a RectTransform.
Canvas* PlateOf(const CharacterEntity& character) {
    if (const Text* name = character.nameText.Get())
        if (const RectTransform* rect = name->Rect()) return rect->RootCanvas();
    if (const Transform* bar = character.hpBarContainer.Get())
        if (const auto* rect = bar->Object().GetComponent<RectTransform>()) return rect->RootCanvas();
    return nullptr;
}

struct Plate {
    RectTransform* rect = nullptr;
    float scale = 1;
    Rect natural;  ///< screen pixels without the offset
};

}  // namespace

Camera* OverheadPlates::ScreenCamera() {
    if (Camera* main = RenderRegistry::MainCamera(); main != nullptr && !main->TargetTexture()) return main;
    for (Camera* c : RenderRegistry::CamerasInDrawOrder())
        if (!c->TargetTexture()) return c;
    return nullptr;
}

std::vector<Canvas*> OverheadPlates::ShownPlates() {
    std::vector<Canvas*> plates;
    for (const CharacterEntity* character : World::Get().FindAllOfType<CharacterEntity>()) {
        Canvas* canvas = PlateOf(*character);
        if (canvas == nullptr || !canvas->Enabled() || !canvas->Object().ActiveInHierarchy() ||
            !canvas->IsWorldAnchored())
            continue;
        // Two characters may lead to the same root canvas; listed twice, it would be pushed clear
        // of itself.
        if (std::find(plates.begin(), plates.end(), canvas) == plates.end()) plates.push_back(canvas);
    }
    return plates;
}

Rect OverheadPlates::ScreenRectOf(const Canvas& plate, const Camera& camera) {
    const Vector3 p = camera.WorldToScreenPoint(plate.GetTransform().Position());
    if (p.z <= 0) return {};
    const auto* rect = plate.Object().GetComponent<RectTransform>();
    if (rect == nullptr) return {};
    Rect r = rect->ScreenRect();
    r.x += p.x;
    r.y += p.y;
    return r;
}

void OverheadPlates::Arrange() {
    if (const Camera* camera = ScreenCamera()) Arrange(*camera);
}

void OverheadPlates::Arrange(const Camera& camera) {
    std::vector<Plate> plates;
    for (Canvas* canvas : ShownPlates()) {
        auto* rect = canvas->Object().GetComponent<RectTransform>();
        const Vector3 p = camera.WorldToScreenPoint(canvas->GetTransform().Position());
        if (rect == nullptr || p.z <= 0) continue;
        const float scale = canvas->ScaleFactor();
        const Vector2 size = rect->Size() * scale;
        const Vector2 pivot = Vector2::Scale(size, rect->Pivot());
        // The pivot sits on the projected point: a size of 100 by 20 with pivot (0.5, 0) at (400,
        // 300) starts at (350, 300). The current offset is left out, so an earlier push does not
        // feed into this one.
        plates.push_back({rect, scale, Rect(p.x - pivot.x, p.y - pivot.y, size.x, size.y)});
    }
    std::sort(plates.begin(), plates.end(), [](const Plate& a, const Plate& b) {
        return a.natural.y != b.natural.y ? a.natural.y < b.natural.y : a.natural.x < b.natural.x;
    });
    std::vector<Rect> placed;
    placed.reserve(plates.size());
    for (const Plate& plate : plates) {
        Rect r = plate.natural;
        // Each push lands above a placed plate and only ever goes up, so it passes each one once.
        for (size_t i = 0; i < placed.size();) {
            const Rect& other = placed[i];
            // The gap counts only vertically, so plates side by side may touch. The strict
            // comparisons let a plate exactly kGap above another pass, which a push relies on.
            const bool overlaps = r.XMin() < other.XMax() && other.XMin() < r.XMax() &&
                                  r.YMin() < other.YMax() + kGap && other.YMin() < r.YMax() + kGap;
            if (overlaps) {
                r.y = other.YMax() + kGap;
                // The new height may cover a plate that was already checked, so the search starts
                // over.
                i = 0;
            } else {
                ++i;
            }
        }
        placed.push_back(r);
        // Turns screen pixels into canvas units: a push of 30 pixels at scale 1.5 is an offset of
        // 20. An unpushed plate gets zero, which undoes an earlier push.
        const Vector2 offset{0, (r.y - plate.natural.y) / plate.scale};
        if (plate.rect->AnchoredPosition() != offset) plate.rect->SetAnchoredPosition(offset);
    }
}

}  // namespace arena
