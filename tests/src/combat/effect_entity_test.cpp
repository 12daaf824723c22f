// The shipped effects' sounds: played when the effect starts, at the level of their sound channel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clips.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/audio/audio_manager.h"
#include "src/combat/effect_entity.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

// Checks how loud the shipped explosion is heard, with a recorder in place of the audio output.
// SetUp loads the assets, lets AudioClips find its files through them, installs the recording
// backend and only then adds the AudioManager. The test sets the "SFX" channel, plays the effect
// for a frame and reads the resulting gain back through HeardVolume.
class ShippedEffectSound : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        AudioClips::SetFileResolver([this](std::string_view path) { return db.ResolveFile(path); });
        auto backend = std::make_unique<RecordingAudioBackend>();
        // The plain pointer is taken before the move, which leaves `backend` empty. Audio owns the
        // recorder from then on, so the pointer is good only while that backend stays installed.
        recorder = backend.get();
        Audio::SetBackend(std::move(backend));
        SceneObject::Create("Audio")->AddComponent<AudioManager>();
    }
    /// The gain the backend was last given for the one voice that played.
    float HeardVolume() const {
        // Counts the plays since the last Clear. With none it returns -1, a gain no case expects,
        // so the caller's comparison fails as well.
        const auto plays = recorder->Of(RecordingAudioBackend::Kind::Play);
        EXPECT_EQ(plays.size(), 1u);
        if (plays.empty()) return -1;
        // Starts from the gain given at play time; later updates of the same voice replace it in
        // order, so the last one counts.
        float volume = plays[0].volume;
        for (const auto& call : recorder->Of(RecordingAudioBackend::Kind::Update))
            if (call.id == plays[0].id) volume = call.volume;
        return volume;
    }
    AssetDatabase db;
    RecordingAudioBackend* recorder = nullptr;
};

TEST_F(ShippedEffectSound, TheExplosionOfRocketsAndGrenadesPlaysAtTheEffectsLevel) {
    struct Case {
        const char* what;
        bool on;
        float level;
        float heard;
    };
    const TemplateRef<EffectEntity> explosion = db.FindTemplate<EffectEntity>("Explosion");
    ASSERT_TRUE(explosion);
    Transform& at = SceneObject::Create("impact")->GetTransform();
    for (const Case& c :
         {Case{"full", true, 1, 1}, Case{"lowered", true, 0.25f, 0.25f}, Case{"off", false, 1, 0}}) {
        SCOPED_TRACE(c.what);
        AudioManager::SetVolumeIsOn("SFX", c.on);
        AudioManager::SetVolumeLevel("SFX", c.level);
        // Without this the second case would find two plays, its own and the first one's.
        recorder->Clear();
        EffectEntity* boom = EffectEntity::PlayEffect(explosion, at);
        ASSERT_NE(boom, nullptr);
        FrameLoop::StepFrames(1, 0.02f);
        // In the "off" case the level stays at 1 and the gain must still be 0, so the switch wins
        // over the level. The sound is nevertheless played, since HeardVolume requires one play.
        EXPECT_FLOAT_EQ(HeardVolume(), c.heard);
        // The effect is removed, and a frame run, before the next case changes the channel.
        World::Get().Destroy(&boom->Object());
        FrameLoop::StepFrames(1, 0.02f);
    }
}

}  // namespace
}  // namespace arena::testing
