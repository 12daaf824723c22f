/*
 * Checks the SDL_mixer backend by asking which channel a voice holds, how loud that channel is and
 * how many converted clips are cached. Most checks drive the backend directly with voice ids
 * picked by the test; one installs it behind Audio to follow distance and channel gains down to
 * the device. The driver is chosen through an environment variable, which must be set before an
 * SdlMixerAudio is constructed, so the tests create theirs in the test body, after SetUp.
 * StereoPan is checked apart, without a device.
 */
#include "engine/platform/sdl/sdl_mixer_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/frame_loop.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_listener.h"
#include "engine/scene/scene_object.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

AudioClipPtr Tone(int sampleRate = 22050, int frames = 22050) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    // A sawtooth that climbs from -10000 to 9600 in steps of 400 and starts again after 50
    // samples. The defaults make it one second long.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
    return AudioClip::FromSamples("sounds/test/tone", sampleRate, 1, std::move(samples));
}

VoiceStart Voice(AudioClipPtr clip, float volume) {
    VoiceStart v;
    v.clip = std::move(clip);
    v.volume = volume;
    return v;
}

// SDL's dummy driver opens a device that plays into nothing, as under a virtual display.
class SdlMixerAudioTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The last argument replaces a value already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        EngineTest::TearDown();
    }
};

TEST_F(SdlMixerAudioTest, VoicesPlayAtTheirGainFollowUpdatesAndStop) {
    SdlMixerAudio audio;
    ASSERT_TRUE(audio.IsOpen());
    const AudioClipPtr tone = Tone();
    audio.Play(1, Voice(tone, 0.5f));
    VoiceStart looping = Voice(tone, 1);
    // A looping voice does not run out, so it still holds its channel when the test asks for it
    // after stopping voice 1.
    looping.loop = true;
    audio.Play(2, looping);
    ASSERT_GE(audio.ChannelOf(1), 0);
    ASSERT_GE(audio.ChannelOf(2), 0);
    EXPECT_NE(audio.ChannelOf(1), audio.ChannelOf(2));
    // SDL_mixer volumes run from 0 to 128, so a gain of 0.5 becomes 64 and 0.25 becomes 32.
    EXPECT_EQ(audio.VolumeOf(1), 64);
    EXPECT_EQ(audio.CachedChunkCount(), 1u) << "one conversion per clip";

    audio.UpdateVoice(1, 0.25f, Vector3{});
    EXPECT_EQ(audio.VolumeOf(1), 32);
    audio.UpdateVoice(2, 7.0f, Vector3{});
    EXPECT_EQ(audio.VolumeOf(2), 128) << "gains above 1 are clamped";

    audio.Stop(1);
    EXPECT_EQ(audio.ChannelOf(1), -1);
    EXPECT_GE(audio.ChannelOf(2), 0);
    // Calls for voices that are gone do nothing.
    audio.Stop(1);
    audio.UpdateVoice(1, 1, Vector3{});
    audio.UpdateVoice(99, 1, Vector3{});
    EXPECT_EQ(audio.ChannelOf(1), -1);

    VoiceStart higher = Voice(tone, 1);
    // Same clip as before, so the new cache entry is due to the pitch alone.
    higher.pitch = 2;
    audio.Play(3, higher);
    EXPECT_EQ(audio.CachedChunkCount(), 2u) << "another pitch is another conversion";
}

TEST_F(SdlMixerAudioTest, AVoiceBeyondTheChannelsIsDroppedAndOthersPlayOn) {
    SdlMixerAudio audio;
    ASSERT_TRUE(audio.IsOpen());
    const AudioClipPtr tone = Tone();
    // Starts one voice more than there are channels. The last one finds none free and no running
    // voice is cut off for it.
    for (VoiceId id = 1; id <= SdlMixerAudio::kChannelCount + 1; ++id) audio.Play(id, Voice(tone, 1));
    EXPECT_GE(audio.ChannelOf(SdlMixerAudio::kChannelCount), 0);
    EXPECT_EQ(audio.ChannelOf(SdlMixerAudio::kChannelCount + 1), -1);
    // A freed channel takes the next voice.
    audio.Stop(1);
    audio.Play(100, Voice(tone, 1));
    EXPECT_GE(audio.ChannelOf(100), 0);
}

TEST_F(SdlMixerAudioTest, TheMixersDistanceAndChannelGainsReachTheDevice) {
    auto owned = std::make_unique<SdlMixerAudio>();
    // Audio takes over the pointer below, so this reference is kept to query the device. It must
    // not be used after the backend is replaced at the end.
    SdlMixerAudio& device = *owned;
    ASSERT_TRUE(device.IsOpen());
    Audio::SetBackend(std::move(owned));
    // The listener is left at its default position, the origin, so the shot is 6 units away.
    SceneObject::Create("ears")->AddComponent<AudioListener>();
    Audio::SetChannelVolume("SFX", 0.5f);

    VoiceRequest shot;
    shot.clip = Tone();
    shot.loop = true;
    shot.position = {6, 0, 0};  // halfway from minDistance 1 to maxDistance 11
    shot.minDistance = 1;
    shot.maxDistance = 11;
    shot.channel = "SFX";
    const VoiceId id = Audio::StartVoice(shot);
    // Distance gives (11 - 6) / (11 - 1) = 0.5, the channel another 0.5, and 0.25 x 128 = 32.
    EXPECT_EQ(device.VolumeOf(id), 32) << "0.5 by distance x 0.5 by channel";

    Audio::SetChannelVolume("SFX", 1);
    // The new level reaches a voice already playing when a frame is stepped, giving 0.5 x 1 x 128
    // = 64.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(device.VolumeOf(id), 64) << "a level change is heard from the next mix on";
    Audio::StopVoice(id);
    EXPECT_EQ(device.ChannelOf(id), -1);
    Audio::SetBackend(nullptr);
}

TEST_F(SdlMixerAudioTest, WithoutADeviceEveryCallIsHarmless) {
    // Replaces the dummy driver from SetUp before the device is constructed, so opening it fails.
    // TearDown unsets the variable again.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlMixerAudio audio;
    EXPECT_FALSE(audio.IsOpen());
    audio.Play(1, Voice(Tone(), 1));
    audio.UpdateVoice(1, 1, Vector3{1, 0, 0});
    audio.UpdateListener(Vector3{}, Quaternion{});
    audio.Stop(1);
    EXPECT_EQ(audio.ChannelOf(1), -1);
    EXPECT_EQ(audio.CachedChunkCount(), 0u);
}

TEST(StereoPan, TheFarEarIsLoweredForVoicesOffToOneSide) {
    const Quaternion ahead;
    const Quaternion turnedAround = Quaternion::Euler(0, 180, 0);
    // The near ear stays at 255. The far ear of a voice straight to one side drops by 0.7 x blend:
    // 255 x 0.3 = 76.5, rounded to 77, and at half blend 255 x 0.65 = 165.75, rounded to 166. A
    // voice on the listener has no direction and stays even.
    const struct {
        const char* what;
        Quaternion listener;
        Vector3 voice;
        float blend;
        uint8_t left, right;
    } cases[] = {
        {"ahead", ahead, {0, 0, 5}, 1, 255, 255},
        {"on the listener", ahead, {0, 0, 0}, 1, 255, 255},
        {"to the right", ahead, {5, 0, 0}, 1, 77, 255},
        {"to the left", ahead, {-5, 0, 0}, 1, 255, 77},
        {"to the right, half placed", ahead, {5, 0, 0}, 0.5f, 166, 255},
        {"to the right, not placed", ahead, {5, 0, 0}, 0, 255, 255},
        {"world right of a listener facing back", turnedAround, {5, 0, 0}, 1, 255, 77},
    };
    for (const auto& c : cases) {
        const auto [left, right] = StereoPan(Vector3{}, c.listener, c.voice, c.blend);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
    }
}

}  // namespace
}  // namespace arena
