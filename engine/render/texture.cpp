/*
 * Stores RGBA images as four bytes per pixel, row after row from the bottom, and fills them from
 * code, other textures or image files. LoadFile reads the bytes, Decode unpacks and flips them,
 * and SetPixels takes over the result. SetPixel, SetPixels and CopyFrom raise version when they
 * write, and leave it alone when they refuse or have nothing to copy.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace arena {

Color32 Color32::From(Color c) {
    // Clamping first keeps the result within a byte; rounding makes 0.5 become 128, where a plain
    // cast would give 127.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Texture::Texture(int w, int h, Color32 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    // If either side is zero both become zero, so a 0 x 5 request gives a plain empty image.
    if (width == 0 || height == 0) width = height = 0;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

Color32 Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p =
        &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    ++version;
}

bool Texture::SetPixels(int newWidth, int newHeight, std::vector<uint8_t> rgba) {
    // A buffer of the wrong length is refused before anything changes, so the size and the pixel
    // data keep matching.
    if (newWidth < 0 || newHeight < 0 ||
        rgba.size() != static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4)
        return false;
    width = newWidth;
    height = newHeight;
    pixels = std::move(rgba);
    ++version;
    return true;
}

void Texture::CopyFrom(const Texture& source, int x, int y, int w, int h, int dstX, int dstY) {
    // Clip the block to the source, then to this image.
    if (x < 0) {
        // Cutting columns off the left also moves the target: x = -2, w = 4, dstX = 0 becomes x =
        // 0, w = 2, dstX = 2.
        w += x;
        dstX -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        dstY -= y;
        y = 0;
    }
    if (dstX < 0) {
        // The mirror case: dstX = -3, w = 5, x = 0 becomes dstX = 0, w = 2, x = 3.
        w += dstX;
        x -= dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        h += dstY;
        y -= dstY;
        dstY = 0;
    }
    // A block wholly outside either image ends with a width or height of zero or less and is
    // dropped below.
    w = std::min({w, source.width - x, width - dstX});
    h = std::min({h, source.height - y, height - dstY});
    if (w <= 0 || h <= 0) return;
    // Copied row by row, because the two images may differ in width.
    for (int row = 0; row < h; ++row) {
        const size_t from =
            (static_cast<size_t>(y + row) * static_cast<size_t>(source.width) + static_cast<size_t>(x)) * 4;
        const size_t to =
            (static_cast<size_t>(dstY + row) * static_cast<size_t>(width) + static_cast<size_t>(dstX)) * 4;
        std::memcpy(&pixels[to], &source.pixels[from], static_cast<size_t>(w) * 4);
    }
    ++version;
}

std::shared_ptr<Texture> Texture::Decode(const uint8_t* data, size_t size, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, so a larger size must be stopped before the cast.
    if (size > static_cast<size_t>(INT32_MAX)) {
        if (error) *error = "image too large";
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count,
    // so row sizes must not use it.
    stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba) {
        if (error) *error = std::string("not a readable image: ") + stbi_failure_reason();
        return nullptr;
    }
    // Files store the top row first; textures keep the bottom row first.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> flipped(rowBytes * static_cast<size_t>(h));
    // With three rows, file row 0 lands in row 2 and row 2 in row 0.
    for (int row = 0; row < h; ++row)
        std::memcpy(&flipped[static_cast<size_t>(h - 1 - row) * rowBytes],
                    rgba + static_cast<size_t>(row) * rowBytes, rowBytes);
    stbi_image_free(rgba);
    auto texture = std::make_shared<Texture>();
    (void)texture->SetPixels(w, h, std::move(flipped));
    return texture;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return nullptr;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decode reports into a local string, so the path can be put in front and the caller may pass
    // no error string.
    std::string why;
    auto texture = Decode(bytes.data(), bytes.size(), &why);
    if (!texture && error) *error = file.string() + ": " + why;
    return texture;
}

}  // namespace arena
