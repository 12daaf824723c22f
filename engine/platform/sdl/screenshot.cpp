/*
 * Copies the back buffer into a texture and, for screenshots, turns the rows over and writes a
 * PNG. Both functions need the GL context to be current on the calling thread. ReadScreenPixels
 * reports failure through an empty texture, which SaveScreenshot turns into an error message.
 */
#include "engine/platform/sdl/screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <vector>

#include "engine/render/texture.h"

namespace arena {

std::shared_ptr<Texture> ReadScreenPixels(int width, int height) {
    auto out = std::make_shared<Texture>();
    if (width <= 0 || height <= 0) return out;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Reads from the window even if an offscreen framebuffer was bound; the binding is not put
    // back afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    (void)out->SetPixels(width, height, std::move(rgba));
    return out;
}

bool SaveScreenshot(const std::filesystem::path& file, int width, int height, std::string* error) {
    const std::shared_ptr<Texture> screen = ReadScreenPixels(width, height);
    if (screen->Empty()) {
        if (error) *error = "nothing to capture: the screen has no pixels";
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    // GL returns the bottom row first and PNG wants the top one: with height 3, output row 0 comes
    // from row 2.
    std::vector<uint8_t> flipped(screen->Pixels().size());
    for (int y = 0; y < height; ++y)
        std::copy_n(&screen->Pixels()[(static_cast<size_t>(height) - 1 - y) * row], row, &flipped[y * row]);
    // The window's alpha says nothing about the picture; a PNG shows it opaque.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    // stb returns 0 on failure; the last argument is the length of a row in bytes.
    if (!stbi_write_png(file.string().c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace arena
