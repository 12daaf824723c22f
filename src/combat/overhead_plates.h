#pragma once
// OverheadPlates: keeps the characters' overhead displays (name, level, hit points) apart on the
// screen. Where characters crowd, their plates would sit on one another and no name could be
// read; each plate is pushed up just above the ones it would cover, taking the plates lowest on
// the screen first (mostly the nearest characters), which keep their place. Only the plate's
// offset on the screen changes; the character and its canvas stay where they are.
//
// The client runs it once per drawn frame, after the frame's steps and before drawing, with the
// camera the overhead canvases are drawn through.

#include <vector>

#include "engine/base/rect.h"

namespace arena {

class Camera;
class Canvas;

class OverheadPlates {
public:
    static constexpr float kGap = 2;  ///< screen pixels left between two plates

    /// Arranges every shown plate as seen through `camera` (screen pixels of its target).
    static void Arrange(const Camera& camera);
    /// The same through the camera the world-anchored canvases are drawn with; none: nothing.
    static void Arrange();
    /// The camera the renderer draws world-anchored canvases through: the main camera when it
    /// draws to the screen, else the first such camera; null when there is none.
    static Camera* ScreenCamera();
    /// The canvas of each character's overhead display that is shown now.
    static std::vector<Canvas*> ShownPlates();
    /// Where `plate` is drawn through `camera`, in screen pixels, its offset included; an empty
    /// rectangle when the camera does not see it.
    static Rect ScreenRectOf(const Canvas& plate, const Camera& camera);
};

}  // namespace arena
