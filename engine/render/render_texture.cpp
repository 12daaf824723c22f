/*
 * Holds a camera's target image and copies blocks out of it.
 */
#include "engine/render/render_texture.h"

namespace arena {

RenderTexture::RenderTexture(int width, int height, int depth) : color(width, height), depthBits(depth) {}

// With x = -2 and width 4, columns 0 and 1 stay blank.
std::shared_ptr<Texture> RenderTexture::ReadPixels(int x, int y, int width, int height) const {
    auto out = std::make_shared<Texture>(width, height);
    out->CopyFrom(color, x, y, width, height, 0, 0);
    return out;
}

}  // namespace arena
