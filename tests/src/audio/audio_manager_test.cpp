/*
 * Drives the static volume calls of AudioManager against a live manager component and checks both
 * what they return and what reaches PrefsStore. Each channel has two keys, an on flag and a level.
 * A getter combines them on each call, so a channel that is off reads as 0 while its level stays
 * stored. The static calls act through the one manager in the world, so most tests create it
 * first, and one shows what they do without it. Some tests also write to the store directly to
 * prove that the manager keeps no copy of its own.
 */
#include "src/audio/audio_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

class AudioManagerTest : public testing::EngineTest {
protected:
    AudioManager* MakeManager(std::vector<AudioSetting> others = {}) {
        // The object stays inactive until otherVolumeSettings is filled, so whatever the manager
        // does on activation sees the complete list.
        SceneObject* o = World::Get().CreateObject("Audio");
        o->SetActive(false);
        auto* m = o->AddComponent<AudioManager>();
        m->otherVolumeSettings = std::move(others);
        o->SetActive(true);
        return m;
    }
};

TEST_F(AudioManagerTest, FreshInstallHasEveryChannelOnAtFullLevel) {
    MakeManager({AudioSetting("VOICE")});
    for (const char* id : {"MASTER", "BGM", "SFX", "AMBIENT", "VOICE"}) {
        EXPECT_TRUE(AudioManager::GetVolumeIsOn(id)) << id;
        EXPECT_EQ(AudioManager::GetVolumeLevel(id), 1.0f) << id;
    }
    // Four built-in channels plus VOICE make five.
    EXPECT_EQ(AudioManager::Singleton()->VolumeSettings().size(), 5u);
    EXPECT_FALSE(PrefsStore::Default().HasKey("SETTING_VOLUME_ON_MASTER")) << "reads store nothing";
}

TEST_F(AudioManagerTest, ChannelsAreStoredUnderTheirKeysAndSurviveAReopen) {
    MakeManager();
    AudioManager::SetVolumeLevel("SFX", 0.25f);
    AudioManager::SetVolumeIsOn("SFX", false);
    AudioManager::SetVolumeLevel("BGM", 0.5f);
    PrefsStore::ResetDefaultForTests();  // flushed writes are on disk

    // Taken only after the reset, so the values come from a reopened store. The -1 defaults tell a
    // missing key apart from a stored 0.
    PrefsStore& store = PrefsStore::Default();
    EXPECT_EQ(store.GetInt("SETTING_VOLUME_ON_SFX", -1), 0);
    EXPECT_EQ(store.GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.25f);
    EXPECT_EQ(store.GetFloat("SETTING_VOLUME_LEVEL_BGM", -1), 0.5f);
    // Only the level of BGM was set. Its on flag must stay absent, because setting one key does
    // not write the other.
    EXPECT_FALSE(store.HasKey("SETTING_VOLUME_ON_BGM"));

    EXPECT_FALSE(AudioManager::GetVolumeIsOn("SFX"));
    EXPECT_EQ(AudioManager::GetVolumeLevel("SFX"), 0.0f) << "off reads as 0";
    AudioManager::SetVolumeIsOn("SFX", true);
    EXPECT_EQ(AudioManager::GetVolumeLevel("SFX"), 0.25f) << "on again restores the stored level";
    EXPECT_EQ(store.GetInt("SETTING_VOLUME_ON_SFX", -1), 1);
}

TEST_F(AudioManagerTest, ChannelsAreIndependent) {
    MakeManager();
    AudioManager::SetVolumeIsOn("MASTER", false);
    AudioManager::SetVolumeLevel("AMBIENT", 0.3f);
    EXPECT_EQ(AudioManager::GetVolumeLevel("MASTER"), 0.0f);
    EXPECT_EQ(AudioManager::GetVolumeLevel("SFX"), 1.0f) << "master does not scale the others";
    EXPECT_EQ(AudioManager::GetVolumeLevel("AMBIENT"), 0.3f);
}

TEST_F(AudioManagerTest, StoredValuesAreReadOnEveryAccess) {
    MakeManager();
    PrefsStore::Default().SetFloat("SETTING_VOLUME_LEVEL_BGM", 0.7f);  // written by someone else
    EXPECT_EQ(AudioManager::GetVolumeLevel("BGM"), 0.7f);
    PrefsStore::Default().SetInt("SETTING_VOLUME_ON_BGM", 5);  // any non-zero value is on
    EXPECT_TRUE(AudioManager::GetVolumeIsOn("BGM"));
}

TEST_F(AudioManagerTest, UnknownIdsAndMissingManagerAreIgnored) {
    EXPECT_FALSE(AudioManager::GetVolumeIsOn("MASTER")) << "no manager yet";
    EXPECT_EQ(AudioManager::GetVolumeLevel("MASTER"), 0.0f);
    // Dropped, not queued for a later manager: the last check of this test finds no level key for
    // MASTER.
    AudioManager::SetVolumeLevel("MASTER", 0.1f);
    MakeManager();
    AudioManager::SetVolumeIsOn("NOPE", false);
    AudioManager::SetVolumeLevel("NOPE", 0.5f);
    EXPECT_FALSE(AudioManager::GetVolumeIsOn("NOPE"));
    EXPECT_EQ(AudioManager::GetVolumeLevel("NOPE"), 0.0f);
    EXPECT_FALSE(PrefsStore::Default().HasKey("SETTING_VOLUME_ON_NOPE"));
    EXPECT_FALSE(PrefsStore::Default().HasKey("SETTING_VOLUME_LEVEL_NOPE"));
    EXPECT_FALSE(PrefsStore::Default().HasKey("SETTING_VOLUME_LEVEL_MASTER"));
}

TEST_F(AudioManagerTest, NonFiniteLevelIsRefusedAndTheStoredLevelKept) {
    MakeManager();
    AudioManager::SetVolumeLevel("SFX", 0.4f);
    LogCapture log;
    // The warning has to name the channel, and 0.4 must survive, so the value is refused before
    // anything is written.
    AudioManager::SetVolumeLevel("SFX", std::nanf(""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SFX"));
    EXPECT_EQ(AudioManager::GetVolumeLevel("SFX"), 0.4f);
}

TEST_F(AudioManagerTest, HeadlessProcessReadsEveryLevelAsZero) {
    MakeManager({AudioSetting("VOICE")});
    AudioManager::SetVolumeLevel("SFX", 0.8f);
    Application::SetHeadless(true);
    for (const char* id : {"MASTER", "SFX", "VOICE", "NOPE"})
        EXPECT_EQ(AudioManager::GetVolumeLevel(id), 0.0f) << id;
    // Headless mode silences the level only; the on flag still reports the stored or default
    // state.
    EXPECT_TRUE(AudioManager::GetVolumeIsOn("SFX"));
}

TEST_F(AudioManagerTest, LaterManagerDestroysItselfAndLaterOtherIdsReplaceEarlier) {
    // The second VOICE replaces the first instead of adding a channel: four built-in, VOICE and UI
    // give 6, not 7.
    AudioManager* first = MakeManager({AudioSetting("VOICE"), AudioSetting("UI"), AudioSetting("VOICE")});
    AudioManager* second = MakeManager({AudioSetting("LATER")});
    // Read before the frame is stepped, while the rejected manager still exists; afterwards only
    // first is used.
    EXPECT_TRUE(second->Object().IsDestroying());
    EXPECT_TRUE(first->Object().SurvivesSceneLoads());
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(AudioManager::Singleton(), first);
    EXPECT_EQ(first->VolumeSettings().size(), 6u);
    EXPECT_FALSE(AudioManager::GetVolumeIsOn("LATER"));
    EXPECT_TRUE(AudioManager::GetVolumeIsOn("UI"));
}

}  // namespace
}  // namespace arena
