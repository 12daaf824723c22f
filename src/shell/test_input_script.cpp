/*
 * Switches on mobile input once at start, then polls the button and both axes every frame.
 */
#include "src/shell/test_input_script.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/input/input_manager.h"

namespace arena {

ARENA_REGISTER(TestInputScript)

void TestInputScript::OnStart() {
    // A static of InputManager, so it affects everything that reads it, not just this component.
    InputManager::useMobileInputOnNonMobile = true;
}

void TestInputScript::OnFrame() {
    // The three checks are independent, so one frame can log several lines.
    if (InputManager::GetButtonDown("Jump")) Log::Info("Press Jump");
    if (InputManager::GetButtonUp("Jump")) Log::Info("Release Jump");
    if (InputManager::GetButton("Jump")) Log::Info("Hold Jump");
    const float h = InputManager::GetAxis("Horizontal", false);
    const float v = InputManager::GetAxis("Vertical", false);
    if (h != 0) Log::Info("hAxis {}", h);
    if (v != 0) Log::Info("vAxis {}", v);
}

}  // namespace arena
