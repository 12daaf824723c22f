/*
 * Reads a script into steps and plays them one at a time by pushing SDL events, so they pass
 * through the same queue as real input. Run tries the current step, and a false result means it is
 * tried again next frame until the time limit ends the program with exit code 1. A click or key
 * takes two frames: Run pushes the press and clears `released`, and the next OnFrame pushes the
 * release. Done reports a finished step, moves `next` on and resets the step's clock.
 */
#include "apps/arena/client_script.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "apps/arena/sdl_events.h"
#include "engine/app/application.h"
#include "engine/base/parse.h"
#include "engine/base/time.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "src/client/event_line.h"

namespace arena::client {

ARENA_REGISTER(ClientScript)

namespace {

// The keys a script may name. The parser's error message lists them by hand, so a new row needs a
// change there too.
constexpr std::pair<const char*, SDL_Scancode> kKeys[] = {
    {"escape", SDL_SCANCODE_ESCAPE}, {"return", SDL_SCANCODE_RETURN}, {"backspace", SDL_SCANCODE_BACKSPACE}};

const char* ActionName(ScriptStep::Action a) {
    switch (a) {
        case ScriptStep::Action::Click:
            return "click";
        case ScriptStep::Action::Type:
            return "type";
        case ScriptStep::Action::Key:
            return "key";
        case ScriptStep::Action::Wait:
            return "wait";
    }
    return "";
}

// SDL_SCANCODE_UNKNOWN stands for a name outside the table. The parser refuses such names, so a
// parsed key step always has a real code.
SDL_Scancode KeyOf(const std::string& name) {
    for (const auto& [n, code] : kKeys)
        if (name == n) return code;
    return SDL_SCANCODE_UNKNOWN;
}

void PushText(const std::string& text) {
    // A text event holds up to 31 bytes; the script's texts are short names.
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // strncpy writes no terminator when the text fills the count. The event starts zeroed and the
    // last byte is left alone, so the text still ends with a null.
    std::strncpy(e.text.text, text.c_str(), sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

/// The `index`th (from 1) shown widget named `name`, when a player could press it (interactable
/// if it is a control).
RectTransform* FindWidget(const std::string& name, int index) {
    // The index goes down only on a name match, because the && stops earlier for other widgets.
    // For index 2 the first match leaves 1 and the second reaches 0. If that widget is a disabled
    // control the result is null, not a later match, so the click waits for it.
    for (RectTransform* rect : World::Get().FindAllOfType<RectTransform>())
        if (rect->Object().Name() == name && --index == 0) {
            const Selectable* s = rect->Object().GetComponent<Selectable>();
            return s == nullptr || s->IsInteractable() ? rect : nullptr;
        }
    return nullptr;
}

}  // namespace

// Steps are appended to what `steps` already holds, and the first bad line stops the parse with
// the earlier steps still in it. Blank and comment lines count towards the line number in the
// error.
bool ParseClientScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // '\r' is trimmed as well, so a file with Windows line ends reads the same.
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t end = line.find_last_not_of(" \t\r");
        line = line.substr(start, end - start + 1);
        const size_t space = line.find(' ');
        // With no space, the npos count takes the whole line as the action and the argument stays
        // empty, so "wait" alone is refused below.
        const std::string action = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        const auto fail = [&](const std::string& what) {
            error = fmt::format("script line {}: {}", number, what);
            return false;
        };
        if (argument.empty()) return fail("'" + action + "' needs an argument");
        ScriptStep step;
        step.argument = argument;
        if (action == "click") {
            step.action = ScriptStep::Action::Click;
            // Whatever follows the last space must be the number, so a name with spaces needs one:
            // "click Buy Item 2" means the second "Buy Item", while "click Buy Item" fails because
            // "Item" is not a number.
            if (const size_t last = argument.rfind(' '); last != std::string::npos) {
                int32_t index = 0;
                if (!text::TryParseInt(argument.substr(last + 1), index) || index < 1 || index > 1000)
                    return fail("click needs NAME or NAME N (N from 1), got '" + argument + "'");
                step.argument = argument.substr(0, last);
                step.index = index;
            }
        } else if (action == "type") {
            // Equal is too long as well, since the event needs one byte for the terminator: 31
            // bytes pass, 32 do not.
            if (argument.size() >= sizeof(SDL_TextInputEvent::text)) return fail("the text is too long");
            step.action = ScriptStep::Action::Type;
        } else if (action == "key") {
            if (KeyOf(argument) == SDL_SCANCODE_UNKNOWN)
                return fail("key needs escape, return or backspace, got '" + argument + "'");
            step.action = ScriptStep::Action::Key;
        } else if (action == "wait") {
            float seconds = 0;
            if (!text::TryParseFloat(argument, seconds) || seconds < 0 || seconds > 3600)
                return fail("wait needs seconds 0-3600, got '" + argument + "'");
            step.seconds = seconds;
            step.action = ScriptStep::Action::Wait;
        } else {
            return fail("unknown action '" + action + "' (click, type, key, wait)");
        }
        steps.push_back(std::move(step));
    }
    return true;
}

void ClientScript::OnFrame() {
    if (!released) {
        // The press went out last frame, so the frame saw it held; now the release.
        released = true;
        // `next` still points at the step whose press was sent, because Done has not run for it
        // yet. The index is valid: `released` is cleared only while a step runs.
        if (steps[next].action == ScriptStep::Action::Click)
            PushPointer(SDL_MOUSEBUTTONUP, lastPoint);
        else
            PushKey(KeyOf(steps[next].argument), false);
        Done(steps[next]);
        return;
    }
    if (next >= steps.size()) return;
    const double now = Time::RealTimeSinceStartup();
    // A negative value means the step has not been tried yet. Waits and the time limit therefore
    // count from the step's first try, not from the start of the script.
    if (stepStarted < 0) stepStarted = now;
    const ScriptStep& step = steps[next];
    if (Run(step)) {
        // Text and wait steps finish at once. After a press `released` is false, and Done is left
        // to the next frame's release.
        if (released) Done(step);
        return;
    }
    if (now - stepStarted > kStepTimeoutSeconds) {
        Emit(fmt::format("event=error reason=script_stuck step={} action={} target={}", next + 1,
                         ActionName(step.action), Token(step.argument)));
        // Frames may still run before the program ends; moving past the last step keeps the script
        // from trying again or reporting twice.
        next = steps.size();
        Application::Quit(1);
    }
}

bool ClientScript::Run(const ScriptStep& step) {
    switch (step.action) {
        case ScriptStep::Action::Click: {
            RectTransform* widget = FindWidget(step.argument, step.index);
            if (widget == nullptr) return false;
            // The point is kept for the release, which goes to the same place even if the widget
            // moves or disappears after the press.
            lastPoint = widget->ScreenRect().Center();
            // The pointer moves to the widget before the button goes down, as a real mouse would.
            PushPointer(SDL_MOUSEMOTION, lastPoint);
            PushPointer(SDL_MOUSEBUTTONDOWN, lastPoint);
            released = false;
            return true;
        }
        case ScriptStep::Action::Type:
            PushText(step.argument);
            return true;
        case ScriptStep::Action::Key:
            PushKey(KeyOf(step.argument), true);
            released = false;
            return true;
        case ScriptStep::Action::Wait:
            return Time::RealTimeSinceStartup() - stepStarted >= step.seconds;
    }
    return true;
}

// `step` refers to an element of `steps`, so advancing `next` leaves it intact. After the
// increment `next` is also the step's number from 1: the first step reports step=1, the numbering
// the stuck message gets with next + 1.
void ClientScript::Done(const ScriptStep& step) {
    ++next;
    stepStarted = -1;
    Emit(fmt::format("event=script step={} action={} target={}", next, ActionName(step.action),
                     Token(step.argument)));
    // Reached once, after the last step. An empty script or one that got stuck never reports
    // script_done.
    if (next == steps.size()) Emit("event=script_done");
}

}  // namespace arena::client
