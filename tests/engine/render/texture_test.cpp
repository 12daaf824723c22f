/*
 * Loads small image fixtures, reads render targets back into textures and looks textures up by
 * path, checking pixels, error text and warning counts. Pixel coordinates start at the bottom left
 * throughout, so file rows and texture rows run in opposite directions. The library test installs
 * its own resolver, which maps asset paths to fixture files and counts how often it is asked.
 */
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_library.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

namespace fs = std::filesystem;

fs::path TextureFile(const char* name) {
    return SourceDir() / "tests/fixtures/assets/render/textures" / name;
}

class TextureTest : public EngineTest {};

TEST_F(TextureTest, PngLoadsWithTheBottomRowFirst) {
    std::string error;
    auto t = Texture::LoadFile(TextureFile("corners.png"), &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->Width(), 3);
    ASSERT_EQ(t->Height(), 2);
    // Four channel values per pixel with no padding between rows: 3 * 2 * 4 = 24.
    EXPECT_EQ(t->Pixels().size(), 3u * 2u * 4u);
    // The file's top row (red, green, blue) is row 1; its bottom row is row 0.
    EXPECT_EQ(t->GetPixel(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(t->GetPixel(2, 1), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(t->GetPixel(0, 0), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(t->GetPixel(2, 0), (Color32{255, 255, 0, 128}));
    // Column 3 is one past the last column of a texture 3 wide; the read is answered rather than
    // wrapped to the next row.
    EXPECT_EQ(t->GetPixel(3, 0), Color32{}) << "outside reads transparent black";
}

TEST_F(TextureTest, UnreadableFilesGiveNullWithTheReason) {
    std::string error;
    EXPECT_FALSE(Texture::LoadFile(TextureFile("broken.png"), &error));
    EXPECT_NE(error.find("broken.png: not a readable image"), std::string::npos) << error;
    EXPECT_FALSE(Texture::LoadFile(TextureFile("absent.png"), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(TextureTest, RenderTextureReadBackHasTheTargetSizeAndClipsBlocks) {
    RenderTexture target(512, 512, 16);
    auto picture = target.ReadPixels();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 512);
    EXPECT_EQ(picture->Height(), 512);
    EXPECT_EQ(picture->Pixels().size(), 512u * 512u * 4u);
    EXPECT_EQ(picture->GetPixel(511, 511), Color32{}) << "blank without a renderer";

    // What a renderer left is what reads back; a block past the edge keeps blank pixels there.
    target.ColorBuffer().SetPixel(510, 3, {10, 20, 30, 255});
    // The block covers columns 508 to 515 while the target ends at 511. Target pixel (510, 3)
    // lands at block (2, 1), and block (5, 1) would be target column 513, so it stays blank.
    auto block = target.ReadPixels(508, 2, 8, 4);
    EXPECT_EQ(block->Width(), 8);
    EXPECT_EQ(block->Height(), 4);
    EXPECT_EQ(block->GetPixel(2, 1), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(block->GetPixel(5, 1), Color32{});
    const uint64_t before = picture->Version();
    // Writes the block back at its source position. picture was read before the pixel was set, so
    // the colour can reach it only through this copy, which again runs past the right edge.
    picture->CopyFrom(*block, 0, 0, 8, 4, 508, 2);
    EXPECT_EQ(picture->GetPixel(510, 3), (Color32{10, 20, 30, 255}));
    EXPECT_GT(picture->Version(), before) << "a change tells the renderer to upload again";
}

TEST_F(TextureTest, LibraryLoadsEachPathOnceAndWarnsOncePerMissingPath) {
    int resolved = 0;
    // The two failures differ: Broken resolves to a file that does not decode, while an unknown
    // path resolves to no file. Each has its own warning text.
    TextureLibrary::SetResolver([&](std::string_view path) -> std::optional<fs::path> {
        ++resolved;
        if (path == "Textures/Corners") return TextureFile("corners.png");
        if (path == "Textures/Broken") return TextureFile("broken.png");
        return std::nullopt;
    });
    auto first = TextureLibrary::Get("Textures/Corners");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Path(), "Textures/Corners");
    EXPECT_EQ(TextureLibrary::Get(AssetPath{"Textures/Corners"}), first);
    EXPECT_EQ(TextureLibrary::Get(""), nullptr);

    LogCapture log;
    // Six lookups over two bad paths must give two warnings, so failures have to be remembered as
    // well as successes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextureLibrary::Get("Textures/Nothing"), nullptr);
        EXPECT_EQ(TextureLibrary::Get("Textures/Broken"), nullptr);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no texture file for \"Textures/Nothing\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot load \"Textures/Broken\""));
    EXPECT_EQ(resolved, 3) << "each path is resolved once";
}

}  // namespace
}  // namespace arena::testing
