#pragma once
// SdlWindow: the client's window and its GL context. Desktop GL 3.3 core by default; `gles`
// asks for OpenGL ES 3.0, the context a phone gives, so the same renderer runs on both. The
// window keeps Screen's size in step with its drawable (pixel) size. Main thread only.

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace arena {

struct SdlWindowSettings {
    std::string title = "Arena";
    int width = 1280;  ///< pixels, 1 and up
    int height = 720;  ///< pixels, 1 and up
    bool gles = false;         ///< OpenGL ES 3.0 instead of desktop GL 3.3 core
    bool fullScreen = false;   ///< desktop-sized full screen at start
    bool resizable = true;
    bool hidden = false;       ///< no window on the desktop (tests, benchmarks)
    int swapInterval = 1;      ///< 1: wait for vertical sync, 0: present at once
};

class SdlWindow {
public:
    /// Opens the window and makes its context current. Null, with `error` set, when SDL has no
    /// video device or the driver offers no such context.
    static std::unique_ptr<SdlWindow> Open(const SdlWindowSettings& settings, std::string* error = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool IsGles() const { return gles; }
    /// Drawable size in pixels (what the default framebuffer holds).
    int Width() const { return width; }
    int Height() const { return height; }
    /// "OpenGL ES 3.2 Mesa ..." or "4.5 (Core Profile) Mesa ...": the driver's version text.
    const std::string& GlVersion() const { return glVersion; }
    const std::string& GlRenderer() const { return glRenderer; }

    /// Asks for a new window size (ignored in full screen).
    void Resize(int newWidth, int newHeight);
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen; }
    void ToggleFullScreen() { SetFullScreen(!fullScreen); }

    /// Feed every SDL event here: size changes update Width(), Height() and Screen. True when
    /// the event was this window's size change.
    bool HandleEvent(const SDL_Event& event);
    /// Shows the frame drawn into the default framebuffer.
    void SwapBuffers();

    SDL_Window* Native() const { return window; }

private:
    SdlWindow() = default;
    void RefreshSize();

    SDL_Window* window = nullptr;
    void* context = nullptr;  ///< SDL_GLContext
    bool gles = false;
    bool fullScreen = false;
    int width = 0, height = 0;
    std::string glVersion;
    std::string glRenderer;
};

}  // namespace arena
