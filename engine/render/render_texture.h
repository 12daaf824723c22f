#pragma once
// RenderTexture: an image a camera renders into. The client's renderer fills ColorBuffer() after
// each camera pass; without a renderer (servers, headless clients, tests) it stays blank
// (transparent black) at its size, so code that reads it back works everywhere.

#include <memory>

#include "engine/render/texture.h"

namespace arena {

class RenderTexture {
public:
    /// `depthBits` 0, 16 or 24 (the depth buffer the renderer gives the target).
    RenderTexture(int width, int height, int depthBits = 16);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int Width() const { return color.Width(); }
    int Height() const { return color.Height(); }
    int DepthBits() const { return depthBits; }

    /// What the last render left; written by the renderer.
    const Texture& ColorBuffer() const { return color; }
    Texture& ColorBuffer() { return color; }

    /// Pixel read-back: a new texture of the block (x, y, width, height) of the last render,
    /// bottom-left origin; parts outside the target stay transparent black.
    std::shared_ptr<Texture> ReadPixels(int x, int y, int width, int height) const;
    /// The whole target.
    std::shared_ptr<Texture> ReadPixels() const { return ReadPixels(0, 0, Width(), Height()); }

private:
    Texture color;
    int depthBits;
};

}  // namespace arena
