/*
 * Runs the components that tie sounds and settings widgets to the volume channels inside a live
 * scene, and checks them by what the audio backend is told to play. The fixture installs a
 * recording backend, adds short clips in memory and creates the AudioManager before any component
 * that asks it for a channel. Tests build an object while it is inactive, activate it, change
 * levels through AudioManager and step a frame; the recorded Play and Update calls then show what
 * would be heard. A second fixture adds an asset folder on disk, for the shipped click sound and
 * for components authored in JSON templates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "src/audio/audio_manager.h"
#include "src/audio/audio_slider.h"
#include "src/audio/audio_source_setter.h"
#include "src/audio/audio_toggle.h"
#include "src/audio/button_click_sound.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

namespace fs = std::filesystem;
using Kind = RecordingAudioBackend::Kind;
using Mode = AudioSourceSetter::PlayMode;

class AudioComponentsTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto backend = std::make_unique<RecordingAudioBackend>();
        // Taken before the move below hands the backend to Audio. From then on `rec` only
        // observes, and is valid for as long as Audio keeps this backend.
        rec = backend.get();
        Audio::SetBackend(std::move(backend));
        // One second each, so nothing runs out during a test.
        for (const char* path : {"sounds/a", "sounds/b", "sounds/c", "sounds/own"})
            AudioClips::Add(AudioClip::FromSamples(path, 1000, 1, std::vector<int16_t>(1000)));
        // The extra VOICE channel is set while the object is inactive, so the manager already has
        // it when it is activated.
        SceneObject* o = World::Get().CreateObject("Audio");
        o->SetActive(false);
        o->AddComponent<AudioManager>()->otherVolumeSettings = {AudioSetting("VOICE")};
        o->SetActive(true);
    }

    // An object with a component set up while inactive, so its creation hooks see the settings.
    template <typename T>
    T* Make(const std::function<void(SceneObject&, T&)>& setup = {}, Vector3 position = {}) {
        // The name matters: the tests for missing widgets look for 'thing' in the log.
        SceneObject* o = World::Get().CreateObject("thing");
        o->SetActive(false);
        o->GetTransform().SetPosition(position);
        // T is added before `setup` runs, so whatever `setup` adds comes after it on the object. A
        // test that depends on the other order has to build its object by hand.
        T* t = o->AddComponent<T>();
        if (setup) setup(*o, *t);
        o->SetActive(true);
        return t;
    }

    // Builds a setter on the SFX channel. It leaves playOnAwake at its default, so activation
    // already plays once and tests that count plays must allow for that. The lambda may capture
    // the arguments by reference because Make calls it before returning.
    AudioSourceSetter* MakeSetter(Mode mode, std::vector<std::string> clips, std::string ownClip = {},
                                  Vector3 position = {}) {
        return Make<AudioSourceSetter>(
            [&](SceneObject& o, AudioSourceSetter& s) {
                s.type = AudioComponentSettingType::SFX;
                s.playMode = mode;
                for (std::string& c : clips) s.randomClips.push_back({std::move(c)});
                // Without an own clip the object gets no AudioSource here, which leaves it to the
                // setter to add one or do without.
                if (!ownClip.empty()) {
                    auto* source = o.AddComponent<AudioSource>();
                    source->clip = {ownClip};
                    // Keeps the source from starting by itself, so each recorded play comes from
                    // the setter.
                    source->playOnEnable = false;
                }
            },
            position);
    }

    // Every play since the last Clear, oldest first, including those made by activating an object.
    std::vector<RecordingAudioBackend::Call> Plays() const { return rec->Of(Kind::Play); }

    // The gain the backend was last told for a voice.
    float HeardVolume(VoiceId id) const {
        // Later calls overwrite earlier ones, so the last Play or Update for the voice decides. -1
        // means the backend was never told about it, which no real volume can be confused with.
        float v = -1;
        for (const auto& c : rec->Calls())
            if (c.id == id && (c.kind == Kind::Play || c.kind == Kind::Update)) v = c.volume;
        return v;
    }

    RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioComponentsTest, SettingIdIsTheManagersChannelOrTheAuthoredOne) {
    // The value 9 is not among the named types and has to fall back to the authored id, as OTHER
    // does.
    const std::map<AudioComponentSettingType, std::string> cases = {
        {AudioComponentSettingType::MASTER, "MASTER"}, {AudioComponentSettingType::BGM, "BGM"},
        {AudioComponentSettingType::SFX, "SFX"},       {AudioComponentSettingType::AMBIENT, "AMBIENT"},
        {AudioComponentSettingType::OTHER, "VOICE"},   {static_cast<AudioComponentSettingType>(9), "VOICE"},
    };
    // Renamed so that the id differs from the type's name; otherwise a component that merely
    // spelled out its type would pass too.
    AudioManager::Singleton()->sfxVolumeSetting.id = "EFFECTS";  // the manager's id is what counts
    for (const auto& [type, id] : cases) {
        // The init capture copies `type`, since a structured binding can't be captured by name in
        // C++17.
        auto* c = Make<AudioToggle>([type = type](SceneObject&, AudioToggle& t) {
            t.type = type;
            t.otherSettingId = "VOICE";
        });
        EXPECT_EQ(c->SettingId(), type == AudioComponentSettingType::SFX ? "EFFECTS" : id);
    }
}

TEST_F(AudioComponentsTest, ASourceFollowsItsChannelWithinOneFrame) {
    // Set before the setter exists, so its very first play must already use 0.5.
    AudioManager::SetVolumeLevel("SFX", 0.5f);
    AudioSourceSetter* setter = MakeSetter(Mode::PlayClipAtAudioSource, {}, "sounds/own");
    AudioSource* source = setter->CachedAudioSource();
    ASSERT_EQ(source, setter->GetComponent<AudioSource>());
    // Looping keeps the voice alive through the frames stepped below.
    source->loop = true;
    setter->Play();
    ASSERT_EQ(Plays().size(), 2u) << "played on creation and again now";
    // Follows the voice of the second play, the one made by the explicit Play call.
    const VoiceId id = Plays().back().id;
    EXPECT_EQ(Plays().back().clipPath, "sounds/own");
    EXPECT_FLOAT_EQ(Plays().back().volume, 0.5f);

    // A slider move lands in the store; the next frame's mix hears it.
    AudioManager::SetVolumeLevel("SFX", 0.2f);
    // The stored level reaches a playing voice only through a frame, so each change below is
    // followed by one step before the check.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FLOAT_EQ(HeardVolume(id), 0.2f);
    AudioManager::SetVolumeIsOn("SFX", false);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FLOAT_EQ(HeardVolume(id), 0);
    AudioManager::SetVolumeIsOn("SFX", true);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FLOAT_EQ(HeardVolume(id), 0.2f) << "the stored level comes back";
    // Switching the channel off silenced the voice without stopping it, which is why the level
    // could come back with no new Play.
    EXPECT_TRUE(source->IsPlaying());
    // The setter puts the level into the source's own volume, so the mixer's channel has to stay
    // at 1. If both were scaled, a level of 0.5 would be heard as 0.25.
    EXPECT_EQ(Audio::ChannelVolume(""), 1) << "the level goes into the volume, never twice";
}

TEST_F(AudioComponentsTest, CreationTakesOverTheSourceAndPlaysOnlyWhenAsked) {
    // Without playOnAwake nothing plays, whichever side of the setter a source that plays on
    // enable sits on.
    for (bool sourceFirst : {true, false}) {
        SceneObject* o = World::Get().CreateObject("speaker");
        o->SetActive(false);
        AudioSource* source = sourceFirst ? o->AddComponent<AudioSource>() : nullptr;
        // With sourceFirst the source is already there and comes before the setter; otherwise it
        // is added after it. The setter must find and quiet it in both orders.
        o->AddComponent<AudioSourceSetter>()->playOnAwake = false;
        if (!source) source = o->AddComponent<AudioSource>();
        // A playable clip is needed here: without one, silence would prove nothing.
        source->clip = {"sounds/own"};
        o->SetActive(true);
        EXPECT_EQ(o->GetComponent<AudioSourceSetter>()->CachedAudioSource(), source);
        EXPECT_FALSE(source->IsPlaying()) << sourceFirst;
        EXPECT_EQ(Audio::VoiceCount(), 0u) << sourceFirst;
    }

    // An object without a source gets one; in point mode it gets none.
    auto* added =
        Make<AudioSourceSetter>([](SceneObject&, AudioSourceSetter& s) { s.randomClips = {{"sounds/a"}}; });
    ASSERT_TRUE(added->CachedAudioSource());
    // The picked entry is written into the source the setter added, and played from there.
    EXPECT_EQ(added->CachedAudioSource()->clip.path, "sounds/a");
    EXPECT_TRUE(added->CachedAudioSource()->IsPlaying());
    AudioSourceSetter* point = MakeSetter(Mode::PlayClipAtPoint, {"sounds/b"});
    EXPECT_FALSE(point->CachedAudioSource());
    EXPECT_FALSE(point->GetComponent<AudioSource>());
}

TEST_F(AudioComponentsTest, RandomClipsAndTheirFallbacks) {
    struct Case {
        const char* what;
        Mode mode;
        std::vector<std::string> clips;
        std::string ownClip;
        std::string expected;  ///< "" for silence
    };
    // With an audio source, an entry that is empty or can't be loaded falls back to the source's
    // own clip. In point mode there is no source to fall back on, so an empty pick is silent.
    const Case cases[] = {
        {"picked", Mode::PlayClipAtAudioSource, {"sounds/a"}, "sounds/own", "sounds/a"},
        {"empty entry", Mode::PlayClipAtAudioSource, {""}, "sounds/own", "sounds/own"},
        {"unloadable entry", Mode::PlayClipAtAudioSource, {"sounds/missing"}, "sounds/own", "sounds/own"},
        {"no entries", Mode::PlayClipAtAudioSource, {}, "sounds/own", "sounds/own"},
        {"nothing at all", Mode::PlayClipAtAudioSource, {""}, "", ""},
        {"point, picked", Mode::PlayClipAtPoint, {"sounds/b"}, "", "sounds/b"},
        {"point, empty entry", Mode::PlayClipAtPoint, {""}, "", ""},
        {"point, no entries", Mode::PlayClipAtPoint, {}, "", ""},
    };
    for (const Case& c : cases) {
        // Drops the plays of the case before, so exactly one play must come from this one.
        rec->Clear();
        // Activation alone triggers the play; no Play call follows. The position away from the
        // origin shows that a point sound starts where its object is.
        MakeSetter(c.mode, c.clips, c.ownClip, {3, 0, 4});
        const auto plays = Plays();
        if (c.expected.empty()) {
            // Silence means no call at all, not a play with an empty path.
            EXPECT_TRUE(plays.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << c.what;
        EXPECT_EQ(plays[0].clipPath, c.expected) << c.what;
        EXPECT_FLOAT_EQ(plays[0].volume, 1) << c.what;
        if (c.mode == Mode::PlayClipAtPoint) {
            EXPECT_EQ(plays[0].position, Vector3(3, 0, 4)) << c.what;
            EXPECT_FLOAT_EQ(plays[0].spatialBlend, 1) << c.what;
        }
    }

    // Every entry comes up, and a point sound plays at its channel's level.
    AudioManager::SetVolumeLevel("SFX", 0.4f);
    // A fixed seed makes the 60 picks, and so the counts below, the same on every run.
    Random::Seed(7);
    AudioSourceSetter* setter = MakeSetter(Mode::PlayClipAtPoint, {"sounds/a", "sounds/b", "sounds/c"});
    // Removes the play made by activation, leaving just the 60 from the loop.
    rec->Clear();
    std::map<std::string, int> seen;
    for (int i = 0; i < 60; ++i) setter->Play();
    for (const auto& p : Plays()) {
        ++seen[p.clipPath];
        EXPECT_FLOAT_EQ(p.volume, 0.4f);
    }
    EXPECT_EQ(seen.size(), 3u);
    // An even spread would be 20 for each clip; more than 8 allows for chance but catches an entry
    // that is hardly ever picked.
    for (const auto& [clip, n] : seen) EXPECT_GT(n, 8) << clip;
}

TEST_F(AudioComponentsTest, AHeadlessProcessPlaysEverythingAtZero) {
    Application::SetHeadless(true);
    AudioSourceSetter* source = MakeSetter(Mode::PlayClipAtAudioSource, {"sounds/a"});
    MakeSetter(Mode::PlayClipAtPoint, {"sounds/b"});
    // Lets a frame's volume update go out as well, since HeardVolume reports the last value and an
    // update could raise it again.
    FrameLoop::StepFrames(1, 0.02f);
    // The sounds are still started; headless changes their volume, not whether they play.
    ASSERT_EQ(Plays().size(), 2u);
    for (const auto& p : Plays()) EXPECT_FLOAT_EQ(HeardVolume(p.id), 0) << p.clipPath;
    EXPECT_FLOAT_EQ(source->CachedAudioSource()->volume, 0);
}

TEST_F(AudioComponentsTest, AToggleShowsAndWritesItsChannel) {
    // Stored as off while the widget below is authored as on, so the check can tell which of the
    // two wins.
    AudioManager::SetVolumeIsOn("SFX", false);
    auto* bound = Make<AudioToggle>([](SceneObject& o, AudioToggle& t) {
        o.AddComponent<Toggle>()->SetIsOnWithoutNotify(true);  // authored on
        t.type = AudioComponentSettingType::SFX;
    });
    Toggle* toggle = bound->GetToggle();
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->IsOn()) << "shows the stored state when enabled";
    // One listener, the binding itself. A second would write each change twice.
    EXPECT_EQ(toggle->onValueChanged.Count(), 1);

    toggle->SetIsOn(true);
    EXPECT_TRUE(AudioManager::GetVolumeIsOn("SFX"));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(PrefsStore::Default().GetInt("SETTING_VOLUME_ON_SFX", -1), 1);

    // Changed elsewhere meanwhile (another screen): the next enable shows it.
    bound->SetEnabled(false);
    // Made while the binding is disabled, so the widget still shows the old state until the next
    // enable.
    AudioManager::SetVolumeIsOn("SFX", false);
    bound->SetEnabled(true);
    EXPECT_FALSE(toggle->IsOn());
    // Refreshing the widget must not write its former state back over the newer stored one.
    EXPECT_FALSE(AudioManager::GetVolumeIsOn("SFX"));
}

TEST_F(AudioComponentsTest, ASliderShowsTheHeardLevelWithoutOverwritingTheStoredOne) {
    AudioManager::SetVolumeLevel("BGM", 0.6f);
    AudioManager::SetVolumeIsOn("BGM", false);
    // The range and value are set before activation. If the authored 50 went through to the
    // channel, or the new range cut it to 1, the stored 0.6 would be lost.
    auto* bound = Make<AudioSlider>([](SceneObject& o, AudioSlider& s) {
        Slider* slider = o.AddComponent<Slider>();
        slider->SetMaxValue(100);  // authored for another range
        slider->SetValue(50);
        s.type = AudioComponentSettingType::BGM;
    });
    Slider* slider = bound->GetSlider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->MinValue(), 0);
    EXPECT_EQ(slider->MaxValue(), 1);
    EXPECT_EQ(slider->Value(), 0) << "an off channel shows 0";
    // Showing 0 for the off channel must not count as a move by the user, or switching it on again
    // would bring back silence.
    EXPECT_EQ(PrefsStore::Default().GetFloat("SETTING_VOLUME_LEVEL_BGM", -1), 0.6f) << "and keeps its level";
    EXPECT_EQ(slider->onValueChanged.Count(), 1);

    // A real move is stored even though the channel is still off.
    slider->SetValue(0.3f);
    EXPECT_EQ(PrefsStore::Default().GetFloat("SETTING_VOLUME_LEVEL_BGM", -1), 0.3f);
    AudioManager::SetVolumeIsOn("BGM", true);
    // The slider reads the channel when it is enabled, so a disable and enable makes it show the
    // level again, now that the channel is on.
    bound->SetEnabled(false);
    bound->SetEnabled(true);
    EXPECT_FLOAT_EQ(slider->Value(), 0.3f);
}

TEST_F(AudioComponentsTest, ControlsWithoutTheirWidgetWarnAndDoNothing) {
    // Has to exist before the components do, because it collects what is logged while they are
    // created.
    LogCapture log;
    EXPECT_FALSE(Make<AudioToggle>()->GetToggle());
    EXPECT_FALSE(Make<AudioSlider>()->GetSlider());
    Make<ButtonClickSound>();
    // The click component looks for its button when it starts, which takes a frame.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[AudioToggle] 'thing' has no Toggle"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[AudioSlider] 'thing' has no Slider"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[ButtonClickSound] 'thing' has no Button"));
}

// A small asset folder: the shipped click under its own path, and setters authored by name.
class AuthoredAudioTest : public AudioComponentsTest {
protected:
    void SetUp() override {
        AudioComponentsTest::SetUp();
        assets = dataDir.Path() / "assets";
        // copy_file doesn't create folders, so the target's have to exist first.
        fs::create_directories(assets / "sounds/buttons");
        fs::copy_file(testing::SourceDir() / "assets/sounds/buttons/buttonclick.wav",
                      assets / "sounds/buttons/buttonclick.wav");
    }
    void WriteTemplate(const std::string& name, const std::string& json) {
        fs::create_directories(assets / "templates");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before Load reads it.
        std::ofstream(assets / "templates" / (name + ".json")) << json;
    }
    // Has to run after the test has put its files in place. The resolver is set only when loading
    // succeeds, and looks clips up in this fixture's database.
    bool Load() {
        if (!db.Load(assets)) return false;
        AudioClips::SetFileResolver([this](std::string_view p) { return db.ResolveFile(p); });
        return true;
    }
    // One error per line, used both as failure output and as the text that the bad-name test
    // searches.
    std::string Errors() const {
        std::string all;
        for (const std::string& e : db.Errors()) all += e + "\n";
        return all;
    }

    fs::path assets;
    AssetDatabase db;
};

TEST_F(AuthoredAudioTest, ButtonPressPlaysTheShippedClickAtTheMainCameraAtFullVolume) {
    ASSERT_TRUE(Load()) << Errors();
    // A low SFX level and a switched-off MASTER would both be heard if the click went through a
    // channel; the volume of 1 below rules that out.
    AudioManager::SetVolumeLevel("SFX", 0.1f);
    AudioManager::SetVolumeIsOn("MASTER", false);  // no channel scales the click
    SceneObject* cam = World::Get().CreateObject("cam");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({10, 2, -5});
    cam->AddComponent<Camera>();
    cam->AddComponent<AudioListener>();

    Button* button = Make<Button>([](SceneObject& o, Button&) { o.AddComponent<ButtonClickSound>(); });
    FrameLoop::StepFrames(1, 0.02f);  // the click subscribes when it starts
    button->Click();
    ASSERT_EQ(Plays().size(), 1u);
    const auto click = Plays()[0];
    // The requested path differs from the file copied in SetUp in upper and lower case and has no
    // extension, so the lookup through the database has to bridge both.
    EXPECT_EQ(click.clipPath, "Sounds/Buttons/ButtonClick");
    EXPECT_EQ(click.position, Vector3(10, 2, -5));
    EXPECT_FLOAT_EQ(click.volume, 1);
    button->Click();
    // One play for each click. A component subscribed twice would have recorded four.
    EXPECT_EQ(Plays().size(), 2u) << "subscribed once";
}

TEST_F(AuthoredAudioTest, AClickWithoutItsClipIsSilent) {
    // Removed before Load, so the database never sees the clip.
    fs::remove(assets / "sounds/buttons/buttonclick.wav");
    ASSERT_TRUE(Load()) << Errors();
    Button* button = Make<Button>([](SceneObject& o, Button&) { o.AddComponent<ButtonClickSound>(); });
    FrameLoop::StepFrames(1, 0.02f);
    button->Click();
    EXPECT_TRUE(Plays().empty());
}

TEST_F(AuthoredAudioTest, SettersAreAuthoredByNameAndBadNamesAreReported) {
    WriteTemplate("Shot", R"({"components": [{"type": "AudioSourceSetter", "settingType": "OTHER",
        "otherSettingId": "VOICE", "playMode": "PlayClipAtPoint", "playOnAwake": false,
        "randomClips": ["Sounds/Buttons/ButtonClick", ""]}]})");
    ASSERT_TRUE(Load()) << Errors();
    // Read from the loaded template itself; no instance is created, so nothing plays.
    auto* shot = db.FindTemplate("Shot")->GetComponent<AudioSourceSetter>();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->type, AudioComponentSettingType::OTHER);
    EXPECT_EQ(shot->otherSettingId, "VOICE");
    EXPECT_EQ(shot->playMode, Mode::PlayClipAtPoint);
    EXPECT_FALSE(shot->playOnAwake);
    // The empty entry is kept, not dropped on loading: in point mode it makes some picks silent.
    ASSERT_EQ(shot->randomClips.size(), 2u);
    EXPECT_EQ(shot->randomClips[0].path, "Sounds/Buttons/ButtonClick");

    WriteTemplate("Bad", R"({"components": [{"type": "AudioSlider", "settingType": "LOUD"},
        {"type": "AudioSourceSetter", "playMode": 1}]})");
    // Loads the same folder again, now with a bad template beside the good one; that alone makes
    // the whole load fail.
    EXPECT_FALSE(db.Load(assets));
    // Both mistakes must be reported by one load, each with its file, component index and field. A
    // play mode given as a number is refused like an unknown name: only the names are accepted.
    for (const char* error :
         {"templates/Bad.json: components[0].settingType: expected a volume channel (MASTER, BGM, SFX, "
          "AMBIENT, OTHER), got 'LOUD'",
          "templates/Bad.json: components[1].playMode: expected a play mode (PlayClipAtAudioSource, "
          "PlayClipAtPoint), got an integer"})
        EXPECT_NE(Errors().find(error), std::string::npos) << Errors();
}

}  // namespace
}  // namespace arena
