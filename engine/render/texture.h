#pragma once
// Texture: an image in memory, 8-bit RGBA, rows stored bottom row first (the order the GPU reads
// back, so pixel (0, 0) is the bottom-left corner). Image files are decoded with stb_image and
// flipped into that order. A texture owns its pixels; the client uploads them and re-uploads when
// Version() changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/color.h"

namespace arena {

/// One pixel, 8 bits per channel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
    /// Channels clamped to [0, 1] and rounded.
    static Color32 From(Color c);
    Color ToColor() const { return Color::FromBytes(r, g, b, a); }
};

class Texture {
public:
    /// An empty (0 x 0) texture.
    Texture() = default;
    /// width x height pixels of `fill` (transparent black by default); negative sizes become 0.
    Texture(int width, int height, Color32 fill = {});

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }
    /// width * height * 4 bytes, RGBA, bottom row first.
    const std::vector<uint8_t>& Pixels() const { return pixels; }

    /// Outside the image: transparent black.
    Color32 GetPixel(int x, int y) const;
    /// Outside the image: ignored.
    void SetPixel(int x, int y, Color32 c);
    /// Replaces the whole image; false (and nothing changes) when the byte count does not match.
    [[nodiscard]] bool SetPixels(int newWidth, int newHeight, std::vector<uint8_t> rgba);
    /// Copies a block of `source` (x, y, w, h, clipped to both images) to (dstX, dstY).
    void CopyFrom(const Texture& source, int x, int y, int w, int h, int dstX = 0, int dstY = 0);

    /// Increases on every change of the pixels, so a renderer knows when to upload again.
    uint64_t Version() const { return version; }
    /// The asset path the texture was loaded for ("Textures/Medkit"); empty for made ones.
    const std::string& Path() const { return path; }
    void SetPath(std::string p) { path = std::move(p); }

    /// Decodes a PNG (or any format stb_image reads) file. Null, with `error` set, when the file
    /// is missing or not a readable image.
    static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
    /// The same from bytes in memory.
    static std::shared_ptr<Texture> Decode(const uint8_t* data, size_t size, std::string* error = nullptr);

private:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint64_t version = 0;
    std::string path;
};

}  // namespace arena
