#pragma once
// Screen: the size of the window (or phone screen) in pixels. The client's window code writes
// it on start and on every resize; programs without a window keep the default, so layout and
// camera arithmetic behave the same everywhere.

namespace arena {

class Screen {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    static int Width() { return width; }
    static int Height() { return height; }
    /// Width / height.
    static float Aspect() { return static_cast<float>(width) / static_cast<float>(height); }
    /// Sizes below one pixel become one.
    static void SetSize(int w, int h);

private:
    static int width;
    static int height;
};

}  // namespace arena
