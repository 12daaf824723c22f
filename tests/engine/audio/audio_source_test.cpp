/*
 * Checks sound sources through a backend that records calls instead of making sound. A test sets
 * up a source, plays it, steps frames by a fixed time and reads back the recorded Play, Update,
 * Stop and Listener calls. Voices run on the stepped time, so their end follows from clip length,
 * pitch and the number of steps. Later tests load authored speakers from asset files and check
 * that an engine reset removes voices, levels, clips and the backend.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

using Kind = RecordingAudioBackend::Kind;

// Sets a source's volume from OnFrame, as the game's settings components do.
class VolumeDriver : public SceneComponent {
    ARENA_OBJECT(VolumeDriver, SceneComponent)
public:
    // Must be set before the next frame, since OnFrame uses it without a check.
    AudioSource* target = nullptr;
    float value = 1;

protected:
    void OnFrame() override { target->volume = value; }
};
ARENA_REGISTER(VolumeDriver)

class AudioSourceTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto backend = std::make_unique<RecordingAudioBackend>();
        // The pointer is taken before ownership moves to Audio. It is valid only while this
        // backend stays installed, so not after an engine reset.
        rec = backend.get();
        Audio::SetBackend(std::move(backend));
        // One second of silence.
        AudioClips::Add(AudioClip::FromSamples("sounds/tone", 1000, 1, std::vector<int16_t>(1000)));
    }

    // A source on a new object, set up while inactive so playOnEnable sees the settings.
    AudioSource* MakeSource(const std::function<void(AudioSource&)>& setup = {}, Vector3 position = {}) {
        SceneObject* o = World::Get().CreateObject("speaker");
        o->SetActive(false);
        o->GetTransform().SetPosition(position);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = {"sounds/tone"};
        // Off unless the setup turns it on, so that a test calling Play sees exactly the voices it
        // started.
        s->playOnEnable = false;
        if (setup) setup(*s);
        // Activation comes after the setup; a source with playOnEnable starts at this point.
        o->SetActive(true);
        return s;
    }
    AudioListener* MakeListener(Vector3 position) {
        SceneObject* o = World::Get().CreateObject("camera");
        o->GetTransform().SetPosition(position);
        return o->AddComponent<AudioListener>();
    }
    RecordingAudioBackend::Call LastPlay() const {
        auto plays = rec->Of(Kind::Play);
        // A default call stands in when nothing has played, so a failed test reports wrong values
        // and does not read the end of an empty list.
        return plays.empty() ? RecordingAudioBackend::Call() : plays.back();
    }

    // The gain the backend was last told for a voice.
    float HeardVolume(VoiceId id) const {
        // Stays -1 if the voice was never mentioned, which no real gain can be mistaken for. Later
        // calls overwrite earlier ones.
        float v = -1;
        for (const auto& c : rec->Calls())
            if (c.id == id && (c.kind == Kind::Play || c.kind == Kind::Update)) v = c.volume;
        return v;
    }

    RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioSourceTest, PlayRoutesTheClipAndANonLoopingVoiceEndsAfterLengthOverPitch) {
    AudioSource* s = MakeSource([](AudioSource& a) {
        a.volume = 0.8f;
        a.pitch = 2;
    });
    s->Play();
    ASSERT_EQ(rec->Of(Kind::Play).size(), 1u);
    RecordingAudioBackend::Call play = LastPlay();
    EXPECT_EQ(play.clipPath, "sounds/tone");
    EXPECT_FLOAT_EQ(play.volume, 0.8f);
    EXPECT_FLOAT_EQ(play.pitch, 2);
    EXPECT_FALSE(play.loop);
    EXPECT_FLOAT_EQ(play.spatialBlend, 0);

    FrameLoop::StepFrames(4, 0.1f);  // 0.4 s of a 0.5 s voice
    EXPECT_TRUE(s->IsPlaying());
    // Six steps make 0.6 s, past the end at 1 s / pitch 2 = 0.5 s.
    FrameLoop::StepFrames(2, 0.1f);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Audio::VoiceCount(), 0u) << "the mixer forgets a voice that ran out";
    EXPECT_TRUE(rec->Of(Kind::Stop).empty()) << "a voice that ran out ends by itself";
}

TEST_F(AudioSourceTest, ALoopPlaysUntilStoppedAndPlayRestartsIt) {
    AudioSource* s = MakeSource([](AudioSource& a) { a.loop = true; });
    s->Play();
    const VoiceId first = LastPlay().id;
    EXPECT_TRUE(LastPlay().loop);
    // Three seconds, three times the length of the clip, so only looping can keep it alive.
    FrameLoop::StepFrames(30, 0.1f);
    EXPECT_TRUE(s->IsPlaying());

    // Playing again stops the running voice and starts a new one under a new id; the old id is of
    // no further use.
    s->Play();
    ASSERT_EQ(rec->Of(Kind::Stop).size(), 1u);
    EXPECT_EQ(rec->Of(Kind::Stop)[0].id, first);
    const VoiceId second = LastPlay().id;
    EXPECT_NE(second, first);

    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(rec->Of(Kind::Stop).back().id, second);
    EXPECT_EQ(Audio::VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheMainVoiceAtScaledVolumeAndStopWithIt) {
    AudioSource* s = MakeSource([](AudioSource& a) {
        a.loop = true;
        a.volume = 0.5f;
    });
    s->Play();
    s->PlayOneShot(AssetPath{"sounds/tone"}, 0.5f);
    // The scale may be above 1: 0.5 * 2 gives 1.0, while the one-shot before it gets 0.5 * 0.5 =
    // 0.25.
    s->PlayOneShot(AudioClips::Find("sounds/tone"), 2);
    s->PlayOneShot(AssetPath{"sounds/none"});  // silence, not an error
    auto plays = rec->Of(Kind::Play);
    // The unknown path started nothing, so four requests give three voices.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
    EXPECT_FALSE(plays[1].loop);
    EXPECT_FLOAT_EQ(plays[2].volume, 1.0f);
    EXPECT_TRUE(rec->Of(Kind::Stop).empty()) << "a one-shot does not replace the main voice";

    // After 1.5 s the one-shots of 1 s have ended by themselves. They get no Stop call, which is
    // why only two stops are counted below.
    FrameLoop::StepFrames(15, 0.1f);  // the one-shots ran out
    EXPECT_TRUE(s->IsPlaying());
    s->PlayOneShot(AssetPath{"sounds/tone"});
    s->Stop();
    auto stops = rec->Of(Kind::Stop);
    ASSERT_EQ(stops.size(), 2u) << "the main voice and the live one-shot";
    EXPECT_EQ(stops[0].id, plays[0].id);
}

TEST_F(AudioSourceTest, VoiceVolumeIsSourceVolumeTimesMasterTimesItsChannel) {
    struct Case {
        float volume, master, sfx;
        const char* channel;
        bool mute;
        float expected;
    };
    // In the second row 0.5 * 0.5 * 0.5 gives 0.125. The rows with 3 and 2 show that clamping
    // happens to each factor, not just to the product.
    const Case cases[] = {
        {0.5f, 1, 1, "SFX", false, 0.5f}, {0.5f, 0.5f, 0.5f, "SFX", false, 0.125f},
        {1, 0.8f, 0.2f, "", false, 0.8f},  // no channel: the master level only
        {1, 1, 0.2f, "BGM", false, 1},     // channels are independent
        {1, 1, 3, "SFX", false, 1},        // levels are clamped to 0-1
        {2, 1, 1, "SFX", false, 1},        // so are source volumes
        {1, 1, 1, "SFX", true, 0},
    };
    for (const Case& c : cases) {
        // The levels are set before the source plays, because the gain checked here is the one
        // sent with the Play call.
        Audio::SetMasterVolume(c.master);
        Audio::SetChannelVolume("SFX", c.sfx);
        MakeSource([&](AudioSource& a) {
            a.volume = c.volume;
            a.channel = c.channel;
            a.mute = c.mute;
        })->Play();
        EXPECT_FLOAT_EQ(LastPlay().volume, c.expected)
            << c.volume << " " << c.master << " " << c.sfx << " " << c.channel;
    }
}

TEST_F(AudioSourceTest, LevelChangesReachAPlayingLoopWithinTheFrame) {
    AudioSource* s = MakeSource([](AudioSource& a) {
        a.loop = true;
        a.channel = "BGM";
    });
    s->Play();
    FrameLoop::StepFrames(3, 0.1f);
    EXPECT_TRUE(rec->Of(Kind::Update).empty()) << "nothing changed, nothing sent";

    auto* driver = s->Object().AddComponent<VolumeDriver>();
    driver->target = s;
    driver->value = 0.5f;
    Audio::SetChannelVolume("BGM", 0.5f);
    // The driver writes the volume during this frame, so the mixer has to compute gains after the
    // components have run. Both changes arrive in a single update of 0.5 * 0.5 = 0.25.
    FrameLoop::StepFrames(1, 0.1f);
    auto updates = rec->Of(Kind::Update);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FLOAT_EQ(updates[0].volume, 0.25f);

    // Muting sends a gain of 0 but does not stop the voice, which goes on running.
    s->mute = true;
    FrameLoop::StepFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(rec->Of(Kind::Update).back().volume, 0);

    // A NaN would spread into each gain it is multiplied with, so the old level of 0.5 stays.
    Audio::SetChannelVolume("BGM", std::nanf(""));  // refused
    EXPECT_FLOAT_EQ(Audio::ChannelVolume("BGM"), 0.5f);
}

TEST_F(AudioSourceTest, ThreeDVolumeFallsWithDistanceToTheListener) {
    MakeListener({0, 0, 0});
    struct Case {
        float distance, blend, expected;
    };
    // The gain falls in a straight line from 1 at 2 m to 0 at 12 m: at 7 m it is (12 - 7) / (12 -
    // 2) = 0.5. A blend of 0.5 at 30 m lies halfway between the unchanged 1 and the faded 0, and a
    // blend of 0 ignores distance.
    const Case cases[] = {
        {1, 1, 1}, {7, 1, 0.5f}, {12, 1, 0}, {30, 1, 0}, {30, 0.5f, 0.5f}, {30, 0, 1},
    };
    for (const Case& c : cases) {
        MakeSource(
            [&](AudioSource& a) {
                a.spatialBlend = c.blend;
                a.minDistance = 2;
                a.maxDistance = 12;
            },
            {0, 0, c.distance})
            ->Play();
        EXPECT_FLOAT_EQ(LastPlay().volume, c.expected) << c.distance << " " << c.blend;
        EXPECT_EQ(LastPlay().position, (Vector3{0, 0, c.distance}));
    }
}

TEST_F(AudioSourceTest, MovingTheListenerOrTheSourceChangesTheGain) {
    AudioListener* ear = MakeListener({0, 0, 0});
    AudioSource* s = MakeSource(
        [](AudioSource& a) {
            a.loop = true;
            a.spatialBlend = 1;
            a.minDistance = 2;
            a.maxDistance = 12;
        },
        {0, 0, 2});
    s->Play();
    EXPECT_FLOAT_EQ(LastPlay().volume, 1);

    ear->GetTransform().SetPosition({0, 0, -5});  // 7 m away now
    FrameLoop::StepFrames(1, 0.1f);
    // Exactly one call, already with the new position: the listener is sent by the frame step and
    // not when it is created.
    ASSERT_EQ(rec->Of(Kind::Listener).size(), 1u);
    EXPECT_EQ(rec->Of(Kind::Listener)[0].position, (Vector3{0, 0, -5}));
    ASSERT_EQ(rec->Of(Kind::Update).size(), 1u);
    // The distance from z = -5 to z = 2 is 7, so the gain is 5 / 10.
    EXPECT_FLOAT_EQ(rec->Of(Kind::Update)[0].volume, 0.5f);

    s->GetTransform().SetPosition({0, 0, 7});  // 12 m
    FrameLoop::StepFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(rec->Of(Kind::Update).back().volume, 0);
    // The update carries the new position of the source along with its gain.
    EXPECT_EQ(rec->Of(Kind::Update).back().position, (Vector3{0, 0, 7}));

    // A disabled listener counts as none.
    ear->SetEnabled(false);  // without a listener distance lowers nothing
    FrameLoop::StepFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(rec->Of(Kind::Update).back().volume, 1);
}

TEST_F(AudioSourceTest, PlayClipAtPointIsAPlacedOneShotOnItsChannel) {
    MakeListener({0, 0, 0});
    Audio::SetChannelVolume("SFX", 0.5f);
    const VoiceId id = AudioSource::PlayClipAtPoint(AssetPath{"sounds/tone"}, {0, 0, 250.5f}, 0.8f, "SFX");
    // An id of 0 means that no voice was started.
    ASSERT_NE(id, 0u);
    RecordingAudioBackend::Call play = LastPlay();
    EXPECT_EQ(play.id, id);
    EXPECT_FLOAT_EQ(play.spatialBlend, 1);
    EXPECT_EQ(play.position, (Vector3{0, 0, 250.5f}));
    // The fade at 250.5 m is (500 - 250.5) / (500 - 1) = 0.5, so the full product is 0.8 * 0.5 *
    // 0.5 = 0.2.
    EXPECT_FLOAT_EQ(play.volume, 0.8f * 0.5f * 0.5f);  // halfway between 1 m and 500 m
    EXPECT_TRUE(Audio::IsVoicePlaying(id));
    // Eleven steps make 1.1 s, just past the 1 s clip.
    FrameLoop::StepFrames(11, 0.1f);
    EXPECT_FALSE(Audio::IsVoicePlaying(id));

    EXPECT_EQ(AudioSource::PlayClipAtPoint(AssetPath{}, {}, 1), 0u) << "no clip, no voice";
}

TEST_F(AudioSourceTest, PlayOnEnableStartsOnEveryEnableAndDisablingStops) {
    AudioSource* s = MakeSource([](AudioSource& a) {
        a.playOnEnable = true;
        a.loop = true;
    });
    // Play was never called here; MakeSource activated the object after the setup, and that
    // started the voice.
    EXPECT_EQ(rec->Of(Kind::Play).size(), 1u);
    EXPECT_TRUE(s->IsPlaying());

    s->SetEnabled(false);
    EXPECT_EQ(rec->Of(Kind::Stop).size(), 1u);
    EXPECT_FALSE(s->IsPlaying());
    s->Play();  // a disabled source stays silent
    s->PlayOneShot(AssetPath{"sounds/tone"});
    // Neither request reached the backend, so the count is the same as before disabling.
    EXPECT_EQ(rec->Of(Kind::Play).size(), 1u);

    s->SetEnabled(true);
    EXPECT_EQ(rec->Of(Kind::Play).size(), 2u);
    // Deactivating the object silences the source just as disabling the component does, and
    // activating it starts a new voice.
    s->Object().SetActive(false);
    EXPECT_EQ(rec->Of(Kind::Stop).size(), 2u);
    s->Object().SetActive(true);
    EXPECT_EQ(rec->Of(Kind::Play).size(), 3u);

    // The frame step gives the destruction time to take effect before the voice is checked. The
    // source must not be used from here on.
    World::Get().Destroy(&s->Object());
    FrameLoop::StepFrames(1, 0.1f);
    EXPECT_EQ(rec->Of(Kind::Stop).size(), 3u);
    EXPECT_EQ(Audio::VoiceCount(), 0u);

    MakeSource();  // playOnEnable off
    EXPECT_EQ(rec->Of(Kind::Play).size(), 3u);
}

// Starts each entry on its own indented row, for use at the end of a failure message.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

TEST_F(AudioSourceTest, AnAuthoredSpeakerLoadsCleanAndEachClonePlaysItsOwnVoice) {
    AssetDatabase db;
    ASSERT_TRUE(db.Load(testing::SourceDir() / "tests/fixtures/assets/audio")) << Lines(db.Errors());
    // The callback refers to the local database and must not be called once that is gone.
    AudioClips::SetFileResolver([&db](std::string_view p) { return db.ResolveFile(p); });
    SceneObject* speaker = db.FindTemplate("Speaker");
    ASSERT_TRUE(speaker);
    EXPECT_TRUE(rec->Of(Kind::Play).empty()) << "templates never play";

    Audio::SetChannelVolume("SFX", 0.5f);
    // Both copies start playing as part of being cloned, with no frame in between, and the
    // template itself stays silent.
    SceneObject* a = World::Get().Clone(*speaker, {0, 0, 0}, Quaternion::Identity());
    SceneObject* b = World::Get().Clone(*speaker, {40, 0, 0}, Quaternion::Identity());
    auto* source = a->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip.path, "Sounds/Tone");
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    EXPECT_FLOAT_EQ(source->pitch, 2);
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1);
    EXPECT_FLOAT_EQ(source->minDistance, 2);
    EXPECT_FLOAT_EQ(source->maxDistance, 12);
    EXPECT_EQ(source->channel, "SFX");

    auto plays = rec->Of(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(plays[0].id, plays[1].id);
    EXPECT_EQ(plays[0].clipPath, "Sounds/Tone");
    EXPECT_FLOAT_EQ(plays[0].pitch, 2);
    EXPECT_TRUE(plays[0].loop);
    // Clone b's listener came last, 1.5 m above b: a is 40 m away, b within its full-volume range.
    EXPECT_EQ(Audio::Listener(), b->GetTransform().Children()[0]->Object().GetComponent<AudioListener>());
    // The gains sent at the start may belong to an earlier listener, so one frame is stepped to
    // settle them. Clone a is beyond its 12 m limit and gets 0; b is 1.5 m away, inside its 2 m,
    // and gets volume 0.5 times channel 0.5.
    FrameLoop::StepFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(HeardVolume(plays[0].id), 0);
    EXPECT_FLOAT_EQ(HeardVolume(plays[1].id), 0.5f * 0.5f);
    EXPECT_TRUE(b->GetComponent<AudioSource>()->IsPlaying());
}

TEST_F(AudioSourceTest, ABrokenSpeakerAndABrokenSoundFileAreReportedWithTheirFiles) {
    AssetDatabase db;
    EXPECT_FALSE(db.Load(testing::SourceDir() / "tests/fixtures/assets/audio-broken"));
    // Joined into one string, so the checks do not depend on the order or number of errors.
    const std::string all = Lines(db.Errors());
    EXPECT_NE(all.find("templates/Speaker.json: components[0].clip: broken reference: no file "
                       "'sounds/missing' under assets"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("templates/Speaker.json: components[0].volume: expected a number"), std::string::npos)
        << all;
    // The asset database only sees that sound files exist; their contents are checked apart.
    EXPECT_EQ(AudioClips::CheckFolder(db.Folder()),
              std::vector<std::string>{
                  "sounds/cut.wav: truncated: the RIFF header says 1644 bytes, the file has 100"});
    // The same check on the intact set returns an empty list, so a result means a fault.
    EXPECT_TRUE(AudioClips::CheckFolder(testing::SourceDir() / "tests/fixtures/assets/audio").empty());
}

TEST_F(AudioSourceTest, TheEngineResetRestoresSilenceAndFullLevels) {
    Audio::SetMasterVolume(0.3f);
    Audio::SetChannelVolume("SFX", 0.1f);
    // A running loop gives the reset a live voice to remove.
    MakeSource([](AudioSource& a) { a.loop = true; })->Play();
    // The reset installs another backend, so the recording one must not be read after this line.
    testing::ResetEngine();
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 1);
    EXPECT_FLOAT_EQ(Audio::ChannelVolume("SFX"), 1);
    EXPECT_EQ(Audio::VoiceCount(), 0u);
    // Casting a pointer gives null for a different backend type, where casting the reference would
    // throw.
    EXPECT_TRUE(dynamic_cast<SilentAudioBackend*>(&Audio::Backend()));
    // Clips added by code are dropped too, so the tone from the set-up is gone.
    EXPECT_FALSE(AudioClips::Find("sounds/tone"));
}

}  // namespace
}  // namespace arena
