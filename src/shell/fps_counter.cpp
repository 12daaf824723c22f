/*
 * Averages the frame time in OnFrame and turns that average into coloured text in OnLateFrame.
 */
#include "src/shell/fps_counter.h"

#include <fmt/format.h>

#include "engine/base/color.h"
#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/text.h"

namespace arena {

void FPSCounter::Describe(Fields<FPSCounter>& f) {
    f("textFPS", &FPSCounter::textFPS);
}

ARENA_REGISTER(FPSCounter)

void FPSCounter::OnFrame() {
    // Moves a tenth of the way to the newest frame time: from 0.020 s, a 0.030 s frame gives 0.021
    // s.
    deltaTime += (Time::UnscaledDeltaTime() - deltaTime) * 0.1f;
}

void FPSCounter::OnLateFrame() {
    const float now = static_cast<float>(Time::TimeSinceStart());
    if (now - _timeUpdate <= _timeUpdateDelay) return;
    _timeUpdate = now;
    Text* text = textFPS.Get();
    // The refresh time is already stored, so a missing text is looked for again only after the
    // next delay.
    if (text == nullptr || deltaTime <= 0) return;
    const float fps = 1 / deltaTime;
    const float ms = deltaTime * 1000;
    text->SetColor(fps < 10 ? Color::Red() : fps < 30 ? Color::Yellow() : Color::Green());
    text->SetText(fmt::format("{:.1f} ms ({:.0f} fps)", ms, fps));
}

}  // namespace arena
