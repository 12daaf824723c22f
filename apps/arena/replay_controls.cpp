/*
 * Turns key presses into changes of the replay server's speed and pause state and of the scene's
 * FollowCamera. OnStart builds the status overlay, OnFrame handles the keys, and OnLateFrame
 * rewrites the overlay's text from StatusLine. The camera has two modes: while following, OnFrame
 * keeps the FollowCamera aimed at the chosen character; while free, that component is disabled and
 * MoveFreeCamera moves its object directly.
 */
#include "apps/arena/replay_controls.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/client/event_line.h"
#include "src/client/replay_server.h"
#include "src/input/follow_camera.h"
#include "src/match/base_network_game_character.h"

namespace arena::client {

ARENA_REGISTER(ReplayControls)

std::string ReplayControls::StatusLine() const {
    const ReplayServer* r = replay.Get();
    if (r == nullptr) return {};
    const BaseNetworkGameCharacter* c = followed.Get();
    return fmt::format(
        "Replay {:.1f} / {:.1f} s  x{:g}{}  {}", r->PlayedSeconds(), r->LengthSeconds(), r->Speed(),
        r->IsPaused() ? "  paused" : "",
        freeCamera ? "free camera (F: follow)" : (c ? "following " + c->playerName.Get() : "Tab: follow"));
}

// Steps through the living characters by ascending net id and wraps round: with ids 3, 7 and 9 it
// goes from 7 to 9 and from 9 to 3. With nobody followed it takes the lowest id. If no candidate
// is left, the current choice stays.
void ReplayControls::FollowNext() {
    std::vector<BaseNetworkGameCharacter*> all = World::Get().FindAllOfType<BaseNetworkGameCharacter>();
    std::erase_if(all, [](const BaseNetworkGameCharacter* c) { return c->GetNetId() == 0 || c->IsDead(); });
    if (all.empty()) return;
    std::sort(all.begin(), all.end(),
              [](const auto* a, const auto* b) { return a->GetNetId() < b->GetNetId(); });
    const auto after = std::find_if(all.begin(), all.end(), [&](const BaseNetworkGameCharacter* c) {
        return followed.Get() == nullptr || c->GetNetId() > followed->GetNetId();
    });
    followed.Reset(after != all.end() ? *after : all.front());
    Emit(fmt::format("event=replay_camera follow={}", Token(followed->playerName.Get())));
}

// Relies on OnFrame having disabled the FollowCamera, which would otherwise compete for the same
// transform. Without such a camera in the scene it does nothing.
void ReplayControls::MoveFreeCamera(float dt) {
    FollowCamera* follow = World::Get().FindFirstOfType<FollowCamera>();
    if (follow == nullptr) return;
    Transform& camera = follow->Object().GetTransform();
    if (Input::GetMouseButton(1)) {
        const Vector2 delta = Input::MouseDelta();
        Vector3 euler = camera.EulerAngles();
        // At 0.25 degrees a pixel, 40 pixels of travel turn the view by 10 degrees. The pitch is
        // held within 85 degrees either way, short of looking straight up or down.
        euler.y += delta.x * turnDegrees;
        euler.x = std::clamp(euler.x - delta.y * turnDegrees, -85.0f, 85.0f);
        camera.SetEulerAngles(euler);
    }
    Vector3 move;
    if (Input::GetKey(KeyCode::W)) move = move + camera.Forward();
    if (Input::GetKey(KeyCode::S)) move = move - camera.Forward();
    if (Input::GetKey(KeyCode::D)) move = move + camera.Right();
    if (Input::GetKey(KeyCode::A)) move = move - camera.Right();
    if (Input::GetKey(KeyCode::E)) move = move + Vector3(0, 1, 0);
    if (Input::GetKey(KeyCode::Q)) move = move - Vector3(0, 1, 0);
    camera.SetPosition(camera.Position() + move * (freeSpeed * dt));
}

void ReplayControls::OnStart() {
    SceneObject* canvasObject = SceneObject::Create("replayStatus");
    // The overlay is an object of its own, so it has to be told to outlive the scene that is
    // loaded when the client joins the replay.
    canvasObject->SetSurviveSceneLoads();
    canvasObject->AddComponent<RectTransform>();
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->sortOrder = 30;
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 1;
    SceneObject* line = SceneObject::Create("replayStatusLine", &canvasObject->GetTransform());
    auto* rect = line->AddComponent<RectTransform>();
    // The anchors span the top edge and the pivot is the strip's top, so it is as wide as the
    // canvas, 32 units high and starts 8 units below the edge.
    rect->SetAnchors({0, 1}, {1, 1});
    rect->SetPivot({0.5f, 1});
    rect->SetSizeDelta({0, 32});
    rect->SetAnchoredPosition({0, -8});
    auto* text = line->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    statusText.Reset(text);
}

void ReplayControls::OnLateFrame() {
    if (Text* t = statusText.Get()) t->SetText(StatusLine());
}

void ReplayControls::OnFrame() {
    ReplayServer* r = replay.Get();
    if (r == nullptr) return;
    if (Input::GetKeyDown(KeyCode::P)) {
        r->SetPaused(!r->IsPaused());
        Emit(fmt::format("event=replay_paused paused={}", r->IsPaused() ? "yes" : "no"));
    }
    const bool faster = Input::GetKeyDown(KeyCode::UpArrow), slower = Input::GetKeyDown(KeyCode::DownArrow);
    if (faster || slower) {
        // At a limit the speed stays put, though the line is still printed: 16 doubled is clamped
        // back to 16, and 0.125 halved to 0.125. Up wins if both arrows go down in one frame.
        r->SetSpeed(std::clamp(r->Speed() * (faster ? 2.0 : 0.5), 0.125, 16.0));
        Emit(fmt::format("event=replay_speed speed={:g}", r->Speed()));
    }
    FollowCamera* follow = World::Get().FindFirstOfType<FollowCamera>();
    if (Input::GetKeyDown(KeyCode::F)) {
        freeCamera = !freeCamera;
        if (follow != nullptr) follow->SetEnabled(!freeCamera);
        Emit(fmt::format("event=replay_camera free={}", freeCamera ? "yes" : "no"));
    }
    // Leaves before Tab and the retargeting below, so the followed character is remembered until F
    // is pressed again. Unscaled time keeps the camera's pace independent of the game's time
    // scale.
    if (freeCamera) return MoveFreeCamera(static_cast<float>(Time::UnscaledDeltaTime()));
    // With nobody to follow, the search through the world is tried only every 30th frame, about
    // twice a second at 60 frames a second.
    if (Input::GetKeyDown(KeyCode::Tab) || (followed.Get() == nullptr && Time::FrameCount() % 30 == 0))
        FollowNext();
    if (follow != nullptr && followed.Get() != nullptr) {
        // Compared every frame, so a FollowCamera from a newly loaded scene, or one retargeted
        // elsewhere, is aimed at the followed character again.
        Transform* at = &followed->Object().GetTransform();
        if (follow->target.Get() != at) follow->target.Reset(at);
    }
}

}  // namespace arena::client
