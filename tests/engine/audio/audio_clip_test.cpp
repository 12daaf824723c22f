/*
 * Checks how WAV bytes become clips and how clips are found by path. The parser tests build files
 * in memory and compare either the samples or the error text. The lookup tests write files into
 * the fixture's data folder and install a resolver that turns a clip path into a file, then check
 * caching, logging and clips added by code. The last test resolves a real sound through the asset
 * database.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_clips.h"
#include "engine/base/log.h"
#include "tests/engine/audio/wav_bytes.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

using testing::Bytes;
using testing::FmtBody;
using testing::MonoWav;
using testing::Riff;
using testing::SampleBody;

TEST(AudioClipTest, ParsesMonoAndStereoPcmWhateverChunksComeFirst) {
    AudioClip::WavResult mono =
        AudioClip::ParseWav(MonoWav({0, 1000, -1000, 32767, -32768, 5, 6, 7}), "sounds/mono");
    ASSERT_TRUE(mono.clip) << mono.error;
    EXPECT_EQ(mono.clip->Path(), "sounds/mono");
    EXPECT_EQ(mono.clip->Channels(), 1);
    EXPECT_EQ(mono.clip->SampleRate(), 8000);
    EXPECT_EQ(mono.clip->FrameCount(), 8);
    // Eight frames at 8000 per second last 0.001 s.
    EXPECT_DOUBLE_EQ(mono.clip->Length(), 8.0 / 8000);
    // The list includes both ends of the 16-bit range, so a slip in sign or byte order would show.
    EXPECT_EQ(mono.clip->Samples(), (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 5, 6, 7}));

    // An odd-sized chunk before fmt (padded), an 18-byte fmt, data before a trailing chunk, and
    // bytes past the RIFF size: all read as they should.
    Bytes fmt18 = FmtBody(1, 2, 44100, 4, 16);
    // Lengthens the usual 16-byte format body to 18 bytes with an extension size of zero.
    fmt18.insert(fmt18.end(), {0, 0});
    // RIFF chunks start at even offsets, so the three bytes of LIST are followed by a pad byte
    // that its size does not count. A parser that ignores it looks for "fmt " one byte too early.
    Bytes stereo = Riff({{"LIST", {'a', 'b', 'c'}},
                         {"fmt ", fmt18},
                         {"data", SampleBody({1, -1, 2, -2, 3, -3})},
                         {"cue ", {1, 2, 3, 4}}});
    stereo.insert(stereo.end(), {9, 9, 9});
    AudioClip::WavResult st = AudioClip::ParseWav(stereo, "sounds/stereo");
    ASSERT_TRUE(st.clip) << st.error;
    EXPECT_EQ(st.clip->Channels(), 2);
    // Six samples in two channels make three frames, and the samples stay interleaved.
    EXPECT_EQ(st.clip->FrameCount(), 3);
    EXPECT_EQ(st.clip->Samples(), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
    EXPECT_DOUBLE_EQ(st.clip->Length(), 3.0 / 44100);
}

TEST(AudioClipTest, BrokenFilesFailWithTheirPathAndTheFault) {
    const Bytes pcm = FmtBody(1, 1, 8000, 2, 16);
    const Bytes samples = SampleBody({1, 2, 3, 4});
    Bytes cut = MonoWav({1, 2, 3, 4});
    // The file was 44 header bytes plus 4 samples of 2 bytes, 52 in all. Dropping 3 leaves 49
    // while the header still says 52.
    cut.resize(cut.size() - 3);
    Bytes rifx = MonoWav({1});
    // Turns the leading "RIFF" into "RIFX".
    rifx[3] = 'X';
    struct Case {
        const char* what;
        Bytes bytes;
        // A part of the message, searched for anywhere in it; the path in front is checked on its
        // own.
        const char* error;
    };
    // A third value in a chunk overrides its stated size, here 4000 for 8 real bytes. The format
    // bodies give format, channels, rate, block align and bits in that order. Two channels of 16
    // bits need 4 bytes per frame, so a block align of 2 is refused, and 3 data bytes leave half a
    // sample over when a frame takes 2.
    const Case cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"wrong magic", rifx, "not a RIFF/WAVE file"},
        {"cut short", cut, "truncated: the RIFF header says 52 bytes, the file has 49"},
        {"chunk size past the end", Riff({{"fmt ", pcm}, {"data", samples, 4000}}),
         "chunk 'data' runs past the end"},
        {"short fmt", Riff({{"fmt ", Bytes(pcm.begin(), pcm.begin() + 14)}, {"data", samples}}),
         "fmt chunk too short (14 bytes)"},
        {"no fmt", Riff({{"data", samples}}), "no fmt chunk"},
        {"no data", Riff({{"fmt ", pcm}}), "no data chunk"},
        {"float samples", Riff({{"fmt ", FmtBody(3, 1, 8000, 4, 32)}, {"data", samples}}),
         "unsupported format 3"},
        {"8-bit", Riff({{"fmt ", FmtBody(1, 1, 8000, 1, 8)}, {"data", samples}}),
         "unsupported 8-bit samples"},
        {"three channels", Riff({{"fmt ", FmtBody(1, 3, 8000, 6, 16)}, {"data", samples}}),
         "channel count 3"},
        {"rate 0", Riff({{"fmt ", FmtBody(1, 1, 0, 2, 16)}, {"data", samples}}), "bad sample rate 0"},
        {"absurd rate", Riff({{"fmt ", FmtBody(1, 1, 4000000, 2, 16)}, {"data", samples}}),
         "bad sample rate 4000000"},
        {"block align", Riff({{"fmt ", FmtBody(1, 2, 8000, 2, 16)}, {"data", samples}}),
         "block align 2 does not match 2"},
        {"partial frame", Riff({{"fmt ", pcm}, {"data", {1, 2, 3}}}),
         "data chunk ends inside a frame (3 bytes)"},
    };
    for (const Case& c : cases) {
        AudioClip::WavResult r = AudioClip::ParseWav(c.bytes, "sounds/bad");
        EXPECT_FALSE(r.clip) << c.what;
        // The path must come first, so that a logged error names its file.
        EXPECT_EQ(r.error.rfind("sounds/bad: ", 0), 0u) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
}

class AudioClipsTest : public testing::EngineTest {
protected:
    void Write(const std::string& name, const Bytes& bytes) {
        // Opening a stream does not create folders, so this has to come first.
        std::filesystem::create_directories(dataDir.Path() / "sounds");
        // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary
        // and closes at the end of the statement, so the file is complete before a lookup reads
        // it.
        std::ofstream(dataDir.Path() / "sounds" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void ResolveInDataDir() {
        // The folder path is copied into the callback, so it does not depend on the test object. A
        // file that does not exist gives an empty result, which leads to the warning about a
        // missing sound.
        AudioClips::SetFileResolver(
            [dir = dataDir.Path()](std::string_view p) -> std::optional<std::filesystem::path> {
                auto f = dir / (std::string(p) + ".wav");
                return std::filesystem::exists(f) ? std::optional(f) : std::nullopt;
            });
    }
};

TEST_F(AudioClipsTest, FindsLoadsOnceAndLogsABrokenFileOnceWithItsPath) {
    Write("hit.wav", MonoWav({1, 2}));
    // Only the first four bytes of a header: the right start, but too short to be a WAVE file.
    Write("bad.wav", {'R', 'I', 'F', 'F'});
    ResolveInDataDir();
    LogCapture log;

    AudioClipPtr hit = AudioClips::Find("sounds/hit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->FrameCount(), 2);
    EXPECT_EQ(AudioClips::Find("Sounds/HIT"), hit) << "the cache ignores letter case";

    EXPECT_FALSE(AudioClips::Find("sounds/bad"));
    // The second lookup must remember the failure; the error count of 1 below shows that the file
    // was not reported again.
    EXPECT_FALSE(AudioClips::Find("sounds/bad"));
    EXPECT_FALSE(AudioClips::Find("sounds/none"));
    EXPECT_FALSE(AudioClips::Find(""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[AudioClips] sounds/bad: not a RIFF/WAVE file"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no sound file for 'sounds/none'"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);

    // A generated clip added under its path wins over the file.
    AudioClips::Add(AudioClip::FromSamples("sounds/hit", 100, 1, {0, 0, 0}));
    // Three frames tell the added clip from the file, which has two.
    EXPECT_EQ(AudioClips::Find("sounds/hit")->FrameCount(), 3);
}

TEST_F(AudioClipsTest, TheShippedClickResolvesByItsExtensionlessPath) {
    AssetDatabase db;
    ASSERT_TRUE(db.Load(testing::SourceDir() / "assets")) << db.Errors().front();
    // The callback refers to the local database, so lookups through it are valid only while that
    // exists.
    AudioClips::SetFileResolver([&db](std::string_view p) { return db.ResolveFile(p); });
    AudioClipPtr click = AudioClips::Find("Sounds/Buttons/ButtonClick");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->Channels(), 1);
    // Only a range that suits a short click is checked, not the exact length.
    EXPECT_GT(click->Length(), 0.05);
    EXPECT_LT(click->Length(), 0.5);
}

}  // namespace
}  // namespace arena
