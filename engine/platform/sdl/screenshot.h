#pragma once
// Reading back what the window shows: the default framebuffer's back buffer (call before the
// swap), as a texture or as a PNG file.

#include <filesystem>
#include <memory>
#include <string>

namespace arena {

class Texture;

/// The default framebuffer's `width` x `height` pixels, bottom row first.
std::shared_ptr<Texture> ReadScreenPixels(int width, int height);
/// Writes them as a PNG (top row first, as image files go). False, with `error` set, when the
/// file cannot be written.
[[nodiscard]] bool SaveScreenshot(const std::filesystem::path& file, int width, int height,
                                  std::string* error = nullptr);

}  // namespace arena
