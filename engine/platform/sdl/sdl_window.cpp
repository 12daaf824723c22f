/*
 * Opens an SDL window with a GL context and reports its drawable size to Screen. Open works in a
 * fixed order: video subsystem, GL attributes, window, context, then the calls that need a current
 * context. RefreshSize is the one place that reads the size; Open, Resize, SetFullScreen and
 * HandleEvent go through it, so the cached size and Screen are set together.
 */
#include "engine/platform/sdl/sdl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/base/log.h"
#include "engine/render/screen.h"

namespace arena {

namespace {

// glGetString returns null on an error, such as no current context, and a std::string must not be
// built from null.
std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const SdlWindowSettings& settings, std::string* error) {
    // Each window holds its own reference to the video subsystem, so windows can come and go.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Fail(error, std::string("no video device: ") + SDL_GetError());
        return nullptr;
    }
    // From here on the destructor cleans up after an early return; plain new is needed because the
    // constructor is private.
    std::unique_ptr<SdlWindow> w(new SdlWindow);
    w->gles = settings.gles;
    // Attributes are global to SDL and are used when the window and context are created, so values
    // left by an earlier window are cleared first.
    SDL_GL_ResetAttributes();
    if (settings.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // With high DPI allowed the drawable can have more pixels than the window's nominal size,
    // which is why RefreshSize asks for the drawable size.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 std::max(1, settings.width), std::max(1, settings.height), flags);
    if (!w->window) {
        Fail(error, std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;  // the destructor gives the subsystem back
    }
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        Fail(error, std::string(settings.gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
                        SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window, w->context);
    SDL_GL_SetSwapInterval(settings.swapInterval);
    w->fullScreen = settings.fullScreen;
    w->glVersion = GlString(GL_VERSION);
    w->glRenderer = GlString(GL_RENDERER);
    w->RefreshSize();
    Log::Info("window {}x{}, GL {} on {}", w->width, w->height, w->glVersion, w->glRenderer);
    return w;
}

// Runs for half-opened windows too, hence the null checks; the context goes before the window it
// draws to, and the subsystem last.
SdlWindow::~SdlWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::RefreshSize() {
    SDL_GL_GetDrawableSize(window, &width, &height);
    Screen::SetSize(width, height);
}

void SdlWindow::Resize(int newWidth, int newHeight) {
    if (fullScreen) return;
    SDL_SetWindowSize(window, std::max(1, newWidth), std::max(1, newHeight));
    RefreshSize();
}

void SdlWindow::SetFullScreen(bool on) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("full screen {} refused: {}", on ? "on" : "off", SDL_GetError());
        return;
    }
    // Changed only after SDL agreed, so after a refused switch ToggleFullScreen asks for the same
    // state again.
    fullScreen = on;
    RefreshSize();
}

bool SdlWindow::HandleEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window)) return false;
    if (event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && event.window.event != SDL_WINDOWEVENT_RESIZED)
        return false;
    RefreshSize();
    return true;
}

void SdlWindow::SwapBuffers() { SDL_GL_SwapWindow(window); }

}  // namespace arena
