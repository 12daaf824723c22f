#pragma once
// ClientScript: plays a file of steps (--script FILE) through SDL's own event queue, so a test
// drives the menus exactly as a mouse and keyboard do. One step a line:
//
//   click NAME [N] waits until the widget NAME (the Nth shown of that name) is on screen and can
//                  be pressed, then presses and releases the left button over its centre
//   type TEXT      types TEXT (as the keyboard's text events)
//   key NAME       presses and releases escape, return or backspace
//   wait SECONDS   waits that long (real time)
//
// Blank lines and lines starting with # are skipped. Each step done prints `event=script step=N
// action=... target=...`, the last `event=script_done`; a step still waiting after
// kStepTimeoutSeconds prints `event=error reason=script_stuck` and ends the run with 1.

#include <string>
#include <vector>

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena::client {

struct ScriptStep {
    enum class Action { Click, Type, Key, Wait };
    Action action = Action::Wait;
    std::string argument;  ///< the widget's object name, the text or the key
    int index = 1;         ///< Click: which of the shown widgets of that name, from 1
    double seconds = 0;    ///< Wait
};

/// Reads the steps of a script's text. False with `error` naming the line for an unknown action,
/// a missing argument, an unknown key or a wait that is not 0-3600 seconds.
bool ParseClientScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

class ClientScript : public SceneComponent {
    ARENA_OBJECT(ClientScript, SceneComponent)
public:
    static constexpr double kStepTimeoutSeconds = 120;

    std::vector<ScriptStep> steps;

protected:
    void OnFrame() override;

private:
    /// True when the step is done.
    bool Run(const ScriptStep& step);
    void Done(const ScriptStep& step);

    size_t next = 0;
    bool released = true;  ///< a click's or key's press waits for its release on the next frame
    Vector2 lastPoint;     ///< screen pixels of the last click
    double stepStarted = -1;
};

}  // namespace arena::client
