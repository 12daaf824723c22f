/*
 * Hands out one live instance through a file-local slot and turns one rendered frame into a kept
 * picture. OnCreate must come first, because it makes the render target that the routine begun in
 * OnStart reads. The routine waits for the frame's end, copies the pixels into `mapTexture` and
 * then disables the camera.
 */
#include "src/battleroyale/br_mini_map_camera.h"

#include "engine/base/log.h"
#include "engine/render/camera.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "src/core/static_reset.h"

namespace arena {

ARENA_REGISTER(BRMiniMapCamera)

namespace {

Ref<BRMiniMapCamera>& Slot() {
    static Ref<BRMiniMapCamera> slot;
    return slot;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Slot().Reset(); });

}  // namespace

BRMiniMapCamera* BRMiniMapCamera::Singleton() {
    return Slot().Get();
}

Camera* BRMiniMapCamera::TempCamera() {
    // Looked up again on each call while the reference is empty, so a camera added later is still
    // found.
    if (!tempCamera) tempCamera.Reset(GetComponent<Camera>());
    return tempCamera.Get();
}

std::shared_ptr<Texture> BRMiniMapCamera::RenderTextureToTexture2D(const RenderTexture& rt) {
    return rt.ReadPixels(0, 0, rt.Width(), rt.Height());
}

void BRMiniMapCamera::OnCreate() {
    Slot().Reset(this);
    target = std::make_shared<RenderTexture>(kTextureSize, kTextureSize, 16);
    if (Camera* camera = TempCamera())
        camera->SetTargetTexture(target);
    else
        Log::Warning("[BRMiniMapCamera] '{}' has no Camera: the minimap stays blank", Object().Name());
}

void BRMiniMapCamera::OnStart() {
    StartRoutine(CaptureMap());
}

void BRMiniMapCamera::OnDestroy() {
    // A newer instance may already hold the slot, and destroying an older one must not empty it.
    if (Slot().Get() == this) Slot().Reset();
}

TimedRoutine BRMiniMapCamera::CaptureMap() {
    // The renderer draws the cameras before the frame's end.
    co_await EndOfFrame();
    mapTexture = RenderTextureToTexture2D(*target);
    if (Camera* camera = TempCamera()) camera->SetEnabled(false);
}

}  // namespace arena
