// Attacks, reloads and weapon switches on a host: swing timing under game time, ammunition, the
// launch's spread and damage split, the one-at-a-time reload chain, switching guards, and a client
// that asks faster than its weapon allows.

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/app/application.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clips.h"
#include "engine/base/random.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "src/audio/audio_manager.h"
#include "src/combat/gameplay_manager.h"
#include "src/input/input_manager.h"
#include "tests/src/combat/weapon_fixture.h"

namespace arena::testing {
namespace {

// Adds guns with a single swing, a sound recorder and an optional gameplay manager to the weapon
// fixture. Tests define weapons first, then call StartHost, then fill slots with Give. Unless a
// test passes its own step, a frame is 0.02 s, so 50 frames make one second.
class WeaponAttackTest : public WeaponFixture {
protected:
    /// A weapon with one swing, launching a slow recording entity, in slot `position`.
    WeaponData* Gun(const std::string& name, int32_t position, float animation, float launch, float speed = 1) {
        WeaponData* w = Weapon(name, position, {{0, animation, launch, speed}});
        w->damageTemplate = DamageTemplate(name + "Shot", 10, 5);
        return w;
    }
    // Counts what has started since the list was last cleared, so tests with several rounds clear
    // it before each one.
    size_t Launched() const { return RecordingDamageEntity::Started().size(); }
    /// Sounds go to a recorder from here on; each clip a tenth of a second long.
    void RecordSounds(std::initializer_list<const char*> clips) {
        // The raw pointer is taken before the move, which leaves the unique_ptr empty and hands
        // the recorder to Audio.
        auto backend = std::make_unique<RecordingAudioBackend>();
        sounds = backend.get();
        Audio::SetBackend(std::move(backend));
        for (const char* path : clips)
            AudioClips::Add(AudioClip::FromSamples(path, 8000, 1, std::vector<int16_t>(800, 100)));
        SceneObject::Create("Audio")->AddComponent<AudioManager>();
    }
    /// The clips played so far, in order.
    std::vector<std::string> Played() const {
        std::vector<std::string> paths;
        for (const auto& call : sounds->Of(RecordingAudioBackend::Kind::Play)) paths.push_back(call.clipPath);
        return paths;
    }
    /// Owner-side reloads as the match plays them: the scene's gameplay manager reloads by itself.
    static GameplayManager* Gameplay(bool autoReload) {
        auto* gameplay = SceneObject::Create("Gameplay")->AddComponent<GameplayManager>();
        gameplay->autoReload = autoReload;
        return gameplay;
    }

    // Not owned, and null until RecordSounds runs, so Played may only be called after it.
    RecordingAudioBackend* sounds = nullptr;
};

TEST_F(WeaponAttackTest, SwingLaunchesAndEndsOnGameTime) {
    struct Case {
        float animation, launch, speed;
        float toLaunch, afterLaunch;  // seconds from the swing's first end of frame
    };
    // Waits are divided by the swing's speed. In the first case the launch comes at 0.4 / 2 = 0.2
    // s and the rest takes (1.0 - 0.4) / 2 = 0.3 s. In the second the launch time of 0.8 is cut to
    // the animation's 0.5, leaving nothing after it.
    const Case cases[] = {
        {1.0f, 0.4f, 2.0f, 0.2f, 0.3f},
        {0.5f, 0.8f, 1.0f, 0.5f, 0.0f},  // a launch past the end happens at the end
    };
    for (const Case& k : cases) Gun("G" + std::to_string(&k - cases), 0, k.animation, k.launch, k.speed);
    StartHost();
    TestCharacter* c = Player();
    Time::SetTimeScale(0.5f);  // waits follow game time, not real time
    const float dt = 0.005f;
    for (const auto& w : weapons) {
        // Weapons were added in the order of the cases, so a weapon's index in the list is also
        // the index of its case.
        const Case& k = cases[&w - &weapons[0]];
        SCOPED_TRACE(w->GetId());
        RecordingDamageEntity::Started().clear();
        Give(*c, *w, 10, 0);
        c->OnCmdAttack();
        ASSERT_TRUE(FramesUntil([&] { return c->AttackState().isPlayingAttackAnim; }, 1, dt));
        const double start = Time::TimeSinceStart();
        // Stopping right after the swing begins limits it to one swing, which still launches and
        // spends its round, hence 9 of 10 below.
        c->OnCmdStopAttack();
        ASSERT_TRUE(FramesUntil([&] { return Launched() == 1; }, 2, dt));
        const double launched = Time::TimeSinceStart();
        ASSERT_TRUE(FramesUntil([&] { return !c->AttackState().isPlayingAttackAnim; }, 2, dt));
        const double ended = Time::TimeSinceStart();
        // One frame of 0.005 s at half time scale advances game time by 0.0025 s, so the launch
        // may be off by under 0.004 s.
        const double step = dt * Time::TimeScale();
        EXPECT_NEAR(launched - start, k.toLaunch, 1.5 * step);
        // The swing's end is one end of frame after its last wait.
        EXPECT_NEAR(ended - launched, k.afterLaunch, 2.5 * step);
        EXPECT_EQ(SlotOf(*c, *w).currentAmmo, 9);
    }
}

// Two seconds would allow about ten swings of 0.2 s, so the three launches show that the clip is
// the limit and not the time.
TEST_F(WeaponAttackTest, HeldAttackSpendsOneRoundPerSwingUntilTheClipIsEmpty) {
    WeaponData* gun = Gun("Gun", 0, 0.2f, 0.1f);
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *gun, 3, 20);
    c->OnCmdAttack();
    Frames(100);  // two seconds: ten swings' worth
    EXPECT_EQ(Launched(), 3u);
    EXPECT_EQ(SlotOf(*c, *gun).currentAmmo, 0);
    EXPECT_EQ(SlotOf(*c, *gun).currentReserveAmmo, 20) << "attacking never reloads by itself";
    EXPECT_FALSE(c->AttackState().isPlayingAttackAnim) << "an empty clip starts no swing";
    EXPECT_GE(c->attackingActionId, 0) << "the held intention stays until the owner stops";
    // Asks again through Attack instead of the command body, and the empty clip must refuse this
    // way in too.
    c->Attack();
    EXPECT_FALSE(c->AttackState().isPlayingAttackAnim);
}

TEST_F(WeaponAttackTest, UnlimitedWeaponNeverSpendsAndNeverReloads) {
    WeaponData* knife = Gun("Knife", 2, 0.2f, 0.1f);
    knife->unlimitAmmo = true;
    StartHost();
    TestCharacter* c = Player();
    // An empty clip proves that swings ignore ammunition, and a reserve of 5 means a reload is not
    // refused merely for lack of rounds.
    Give(*c, *knife, 0, 5);
    c->OnCmdAttack();
    Frames(50);
    EXPECT_GE(Launched(), 3u);
    EXPECT_EQ(SlotOf(*c, *knife).currentAmmo, 0);
    c->OnCmdStopAttack();
    // Lets the last swing run out, so that it cannot be the reason the reload is refused.
    Frames(20);
    c->Reload();
    c->OnCmdReload();
    EXPECT_FALSE(c->AttackState().isReloading);
}

// The attacking id stays at -1, meaning no attack, so the request is turned down at once and not
// kept as a held intention.
TEST_F(WeaponAttackTest, WeaponWithoutSwingsCannotAttack) {
    WeaponData* stick = Weapon("Stick", 0, {});
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *stick, 5, 0);
    c->OnCmdAttack();
    EXPECT_EQ(c->attackingActionId, -1);
}

TEST_F(WeaponAttackTest, LaunchSharesTheDamageOverStaggeredEntities) {
    struct Case {
        int32_t damage, spread;
        float staggerX, staggerY;
        int32_t share;
    };
    // Shares come from integer division: 100 over 5 gives 20, while 100 over 3 gives 33 and drops
    // the remainder. With a spread of 0 nothing is launched, so that share is never compared, yet
    // the round is still spent.
    const Case cases[] = {{100, 5, 10, 0, 20}, {100, 3, 0, 4, 33}, {50, 0, 5, 5, 0}};
    for (const Case& k : cases) {
        WeaponData* w = Gun("S" + std::to_string(&k - cases), 0, 0.2f, 0.1f);
        w->damage = k.damage;
        w->spread = k.spread;
        w->staggerX = k.staggerX;
        w->staggerY = k.staggerY;
    }
    StartHost();
    TestCharacter* c = Player();
    // A fixed seed makes the drawn offsets the same on every run.
    Random::Seed(7);
    for (const auto& w : weapons) {
        const Case& k = cases[&w - &weapons[0]];
        SCOPED_TRACE(w->GetId());
        RecordingDamageEntity::Started().clear();
        Give(*c, *w, 10, 0);
        c->OnCmdAttack();
        ASSERT_TRUE(FramesUntil([&] { return SlotOf(*c, *w).currentAmmo == 9; }, 1));
        c->OnCmdStopAttack();
        // The round is the signal that the launch happened; one more frame gives the new entities
        // time to enter the started list before they are counted.
        Frames(1);
        ASSERT_EQ(Launched(), static_cast<size_t>(k.spread));
        std::vector<float> yaws;
        for (const RecordingDamageEntity* e : RecordingDamageEntity::Started()) {
            EXPECT_EQ(e->weaponDamage, k.share);
            EXPECT_EQ(e->attackerNetId, c->GetNetId());
            // The horizontal stagger bounds the turn about the Y axis and the vertical one the
            // turn about X. A stagger of 0 therefore demands an offset of exactly 0.
            EXPECT_LE(std::abs(e->addRotationY), k.staggerX);
            EXPECT_LE(std::abs(e->addRotationX), k.staggerY);
            // In both cases that launch anything one of the two offsets is 0, so the sum is simply
            // the one that was drawn.
            yaws.push_back(e->addRotationY + e->addRotationX);
        }
        if (k.spread > 1) {
            // Sorting comes first because std::unique only finds duplicates that are neighbours.
            std::sort(yaws.begin(), yaws.end());
            EXPECT_EQ(std::unique(yaws.begin(), yaws.end()), yaws.end()) << "each entity draws its own offsets";
        }
        // 0.3 s, enough for the 0.2 s swing to end before the next weapon takes over the same
        // slot.
        Frames(15);
    }
}

TEST_F(WeaponAttackTest, SwitchingNeedsAFilledSlotInRangeAndInterruptsTheReload) {
    WeaponData* rifle = Gun("Rifle", 0, 0.2f, 0.1f);
    rifle->reloadDuration = 1;
    WeaponData* pistol = Gun("Pistol", 1, 0.2f, 0.1f);
    StartHost();
    TestCharacter* c = Player();
    // Give also selects the slot it fills, so the rifle must come last to be the weapon in hand.
    Give(*c, *pistol, 5, 5);
    Give(*c, *rifle, 5, 50);
    c->OnCmdReload();
    ASSERT_TRUE(c->AttackState().isReloading);
    for (int32_t index : {-1, 10, 2, 0}) {  // out of range, empty, and the held slot
        c->OnCmdChangeWeapon(index);
        EXPECT_EQ(c->selectWeaponIndex, 0) << index;
        EXPECT_TRUE(c->AttackState().isReloading) << index;
    }
    c->OnCmdChangeWeapon(1);
    EXPECT_EQ(c->selectWeaponIndex, 1);
    EXPECT_FALSE(c->AttackState().isReloading);
    // 1.6 s, well past the rifle's 1 s reload, so a routine that survived the switch would have
    // filled a clip by now.
    Frames(80);
    EXPECT_EQ(SlotOf(*c, *rifle).currentAmmo, 5) << "the interrupted reload refilled nothing";
    EXPECT_EQ(SlotOf(*c, *pistol).currentAmmo, 5);
}

TEST_F(WeaponAttackTest, OneAtATimeChainRunsUntilFullOrUntilALateAttack) {
    WeaponData* shotgun = Gun("Shotgun", 0, 0.2f, 0.1f, 1);
    shotgun->maxAmmo = 6;
    shotgun->reloadOneAmmoAtATime = true;
    shotgun->reloadDuration = 0.5f;
    StartHost();
    TestCharacter* c = Player();

    // From 2 to 6 takes four units of 0.5 s, about 2 s in all, and leaves 10 - 4 = 6 in reserve.
    Give(*c, *shotgun, 2, 10);
    c->Reload();
    ASSERT_TRUE(FramesUntil(
        [&] { return SlotOf(*c, *shotgun).currentAmmo == 6 && !c->AttackState().isReloading; }, 5));
    EXPECT_EQ(SlotOf(*c, *shotgun).currentReserveAmmo, 6);
    EXPECT_EQ(c->attackingActionId, -1);

    Give(*c, *shotgun, 2, 10);
    c->Reload();
    // Two units are in, so the chain is now on its third, the one the attack must land in.
    ASSERT_TRUE(FramesUntil([&] { return SlotOf(*c, *shotgun).currentAmmo == 4; }, 3));
    ASSERT_TRUE(
        FramesUntil([&] { return c->AttackState().isReloading && c->FinishReloadTimeRate() > 0.85f; }, 1));
    c->Attack();  // late in the third unit
    EXPECT_TRUE(c->AttackState().hasAttackInterruptReload);
    ASSERT_TRUE(FramesUntil([&] { return c->attackingActionId >= 0; }, 1)) << "the chain ends with an attack";
    // The unit under way still completes, so three rounds leave the reserve: 10 - 3 = 7. The
    // reserve is the steadier thing to check, since the attack itself can take a round out of the
    // clip.
    EXPECT_EQ(SlotOf(*c, *shotgun).currentReserveAmmo, 7) << "three units, no fourth request";
    EXPECT_FALSE(c->AttackState().isReloading);
}

TEST_F(WeaponAttackTest, AnEmptyClipWithReserveReloadsByItselfAndAHeldAttackGoesOnUntilNoneIsLeft) {
    Gameplay(true);
    RecordSounds({"gun/out", "gun/in"});
    WeaponData* gun = Gun("Gun", 0, 0.2f, 0.1f);
    gun->maxAmmo = 2;
    gun->reloadDuration = 0.5f;
    gun->clipOutFx = {"gun/out"};
    gun->clipInFx = {"gun/in"};
    StartHost();
    TestCharacter* c = Player();
    // One round is fired, the reload moves both reserve rounds into the clip, and those are fired
    // too: 1 + 2 = 3 launches from a single attack request.
    Give(*c, *gun, 1, 2);
    c->OnCmdAttack();
    ASSERT_TRUE(FramesUntil([&] { return SlotOf(*c, *gun).currentAmmo == 0; }, 1));
    EXPECT_TRUE(FramesUntil([&] { return c->AttackState().isReloading; }, 0.1))
        << "the owner asks without a key";
    ASSERT_TRUE(FramesUntil([&] { return Launched() == 3; }, 2))
        << "the held attack goes on with the new clip";
    // Two seconds, four times the reload duration, so an unwanted reload or launch would have
    // shown up.
    Frames(100);
    EXPECT_EQ(Launched(), 3u);
    EXPECT_EQ(SlotOf(*c, *gun).currentAmmo, 0);
    EXPECT_EQ(SlotOf(*c, *gun).currentReserveAmmo, 0);
    EXPECT_FALSE(c->AttackState().isReloading);
    EXPECT_EQ(Played(), (std::vector<std::string>{"gun/out", "gun/in"}))
        << "the last clip ran out unreloaded";
}

TEST_F(WeaponAttackTest, TheReloadKeyAndButtonAskForAReloadThatAutomaticReloadOffNeverDoes) {
    Gameplay(false);
    Input::Install();
    InputManager::AddDeviceBindings();
    WeaponData* gun = Gun("Gun", 0, 0.2f, 0.1f);
    gun->maxAmmo = 5;
    gun->reloadDuration = 0.3f;
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *gun, 0, 20);
    // Twice the reload duration with an empty clip and 20 in reserve, so only the switched-off
    // setting holds the reload back.
    Frames(30);
    EXPECT_FALSE(c->AttackState().isReloading) << "automatic reload is off";

    // The clip counts differ so that a reload is tried both from an empty clip and from a partly
    // filled one; either way it must end at 5.
    const struct {
        const char* what;
        bool mobile;
        int32_t clip;
    } cases[] = {{"R on the keyboard", false, 0}, {"the on-screen button", true, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Application::SetMobilePlatform(k.mobile);
        Give(*c, *gun, k.clip, 20);
        if (k.mobile)
            InputManager::SetButtonDown("Reload");
        else
            Input::SetKey(KeyCode::R, true);
        // The on-screen button's press is read in the next frame.
        ASSERT_TRUE(FramesUntil([&] { return c->AttackState().isReloading; }, 0.1));
        // Both inputs are released whichever was pressed, so nothing stays held into the next
        // case.
        Input::SetKey(KeyCode::R, false);
        InputManager::SetButtonUp("Reload");
        ASSERT_TRUE(FramesUntil([&] { return !c->AttackState().isReloading; }, 1));
        EXPECT_EQ(SlotOf(*c, *gun).currentAmmo, 5);
    }
    // The platform setting is global rather than part of the fixture, so it is put back for the
    // tests that follow.
    Application::SetMobilePlatform(false);
}

TEST_F(WeaponAttackTest, ReloadSoundsMarkTheClipGoingOutAtTheStartAndInAtTheEnd) {
    RecordSounds({"rifle/out", "rifle/in"});
    WeaponData* rifle = Gun("Rifle", 0, 0.2f, 0.1f);
    rifle->reloadDuration = 1;
    rifle->clipOutFx = {"rifle/out"};
    rifle->clipInFx = {"rifle/in"};
    WeaponData* pistol = Gun("Pistol", 1, 0.2f, 0.1f);
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *pistol, 5, 5);
    Give(*c, *rifle, 5, 50);

    c->OnCmdReload();
    // No frame runs between the request and this check, so the first sound has to be played by the
    // command itself.
    EXPECT_EQ(Played(), (std::vector<std::string>{"rifle/out"}));
    const double start = Time::TimeSinceStart();
    ASSERT_TRUE(FramesUntil([&] { return Played().size() == 2; }, 2));
    EXPECT_NEAR(Time::TimeSinceStart() - start, 1.0, 0.03);
    EXPECT_EQ(Played().back(), "rifle/in");
    EXPECT_EQ(SlotOf(*c, *rifle).currentAmmo, 30) << "the clip goes in with its sound";

    // A reload cut short never puts a clip in.
    sounds->Clear();
    Give(*c, *rifle, 5, 50);
    c->OnCmdReload();
    // Half a second into a one-second reload. The 50 frames after the switch carry the clock past
    // the point where the clip would have gone in.
    Frames(25);
    c->OnCmdChangeWeapon(1);
    Frames(50);
    EXPECT_EQ(Played(), (std::vector<std::string>{"rifle/out"}));
}

TEST_F(WeaponAttackTest, EachLaunchPlaysOneAttackSoundThatIsNeverTheLastOfSeveral) {
    RecordSounds({"shot/a", "shot/b", "shot/c", "knife/a"});
    WeaponData* gun = Gun("Gun", 0, 0.2f, 0.1f);
    gun->attackFx = {{"shot/a"}, {"shot/b"}, {"shot/c"}};
    WeaponData* knife = Gun("Knife", 2, 0.2f, 0.1f);
    knife->attackFx = {{"knife/a"}};
    StartHost();
    TestCharacter* c = Player();
    // Choosing the clip is random; the seed fixes the sequence so that the counts below do not
    // vary between runs.
    Random::Seed(11);
    Give(*c, *gun, 30, 0);
    c->OnCmdAttack();
    int mismatched = 0;
    for (int frame = 0; frame < 200; ++frame) {
        Frames(1);
        // Sounds played must equal rounds spent at the end of every frame, which catches a sound
        // that comes even one frame early or late.
        if (static_cast<int>(Played().size()) != 30 - SlotOf(*c, *gun).currentAmmo) ++mismatched;
    }
    EXPECT_EQ(mismatched, 0) << "the sound comes with the launch's round";
    const std::vector<std::string> played = Played();
    // Enough draws that both of the clips that may be chosen can be expected to turn up.
    ASSERT_GE(played.size(), 12u);
    EXPECT_EQ(std::count(played.begin(), played.end(), "shot/c"), 0);
    EXPECT_GT(std::count(played.begin(), played.end(), "shot/a"), 0);
    EXPECT_GT(std::count(played.begin(), played.end(), "shot/b"), 0);

    c->OnCmdStopAttack();
    // The swing in progress may still launch, so it is left to finish before the records are
    // cleared for the knife.
    Frames(20);
    sounds->Clear();
    RecordingDamageEntity::Started().clear();
    // The knife's only clip is also its last, so leaving out the last must not apply to a list of
    // one.
    Give(*c, *knife, 5, 0);
    c->OnCmdAttack();
    ASSERT_TRUE(FramesUntil([&] { return Launched() == 2; }, 1));
    c->OnCmdStopAttack();
    EXPECT_EQ(Played(), (std::vector<std::string>{"knife/a", "knife/a"}))
        << "a single clip is the one played";
}

// A client's commands arrive as these bodies on the server; whatever their rate, the server's
// routines decide how often the weapon fires and how much a reload gives.
TEST_F(WeaponAttackTest, ClientAskingFasterThanItsWeaponGetsNothingExtra) {
    WeaponData* rifle = Gun("Rifle", 0, 0.3f, 0.05f);
    WeaponData* pistol = Gun("Pistol", 1, 0.3f, 0.05f);
    StartHost();
    TestCharacter* c = Player();
    // Runs one client behaviour for the given time and returns its launches. Each run starts with
    // the rifle in hand and 100 rounds in both weapons, so ammunition never limits the count, and
    // 30 idle frames at the end let the last swing finish.
    const auto launchesIn = [&](double seconds, const std::function<void(int frame)>& perFrame) {
        Give(*c, *pistol, 100, 0);
        Give(*c, *rifle, 100, 0);
        RecordingDamageEntity::Started().clear();
        c->OnCmdAttack();
        for (int frame = 0; frame < seconds / 0.02; ++frame) {
            perFrame(frame);
            Frames(1);
        }
        c->OnCmdStopAttack();
        Frames(30);
        return Launched();
    };
    // The well-behaved run is measured rather than calculated, and serves as the ceiling for the
    // other two.
    const size_t honest = launchesIn(3, [](int) {});
    ASSERT_GE(honest, 8u);
    size_t seen = 0;
    const size_t switching = launchesIn(3, [&](int) {
        // Cut every swing short right after its launch by switching to the other weapon.
        if (Launched() != seen) c->OnCmdChangeWeapon(1 - c->selectWeaponIndex);
        // Remembers the count already reacted to, so that one launch triggers one switch. Without
        // a limit kept per weapon, cutting swings at 0.05 s instead of 0.3 s would multiply the
        // rate of fire.
        seen = Launched();
        c->OnCmdAttack();
    });
    // An honest swing also waits out two frame ends; a cut one only the weapon's own times.
    EXPECT_LE(switching, honest + 1);
    // Five attack requests a frame, each followed by a switch to the slot already held, which must
    // neither restart the swing nor reset its timing.
    const size_t spamming = launchesIn(3, [&](int) {
        for (int i = 0; i < 5; ++i) {
            c->OnCmdAttack();
            c->OnCmdChangeWeapon(c->selectWeaponIndex);
        }
    });
    EXPECT_LE(spamming, honest + 1);
}

TEST_F(WeaponAttackTest, RepeatedReloadRequestsGiveOneReloadThatASwitchStillStops) {
    WeaponData* rifle = Gun("Rifle", 0, 0.2f, 0.1f);
    rifle->reloadDuration = 1;
    WeaponData* pistol = Gun("Pistol", 1, 0.2f, 0.1f);
    pistol->reloadDuration = 1;
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *pistol, 3, 50);
    Give(*c, *rifle, 10, 100);
    c->OnCmdReload();
    Frames(5);
    // If either repeat started a routine of its own, the switch might stop only one, and another
    // would go on to fill the pistol, which has 3 rounds and plenty in reserve.
    c->OnCmdReload();
    c->OnCmdReload();
    c->OnCmdChangeWeapon(1);
    Frames(100);
    EXPECT_EQ(SlotOf(*c, *rifle).currentAmmo, 10);
    EXPECT_EQ(SlotOf(*c, *pistol).currentAmmo, 3) << "no hidden reload refilled the new weapon";

    Give(*c, *rifle, 30, 100);  // a full clip cannot be reloaded
    c->OnCmdReload();
    EXPECT_FALSE(c->AttackState().isReloading);
}

TEST_F(WeaponAttackTest, DeathStopsTheSwingAndTheReloadWhateverKilled) {
    WeaponData* rifle = Gun("Rifle", 0, 0.4f, 0.3f);
    rifle->reloadDuration = 1;
    StartHost();
    TestCharacter* c = Player();
    TestCharacter* killer = SpawnCharacter({5, 0, 0});
    struct Case {
        const char* name;
        std::function<void()> kill;
    };
    // One death comes through the damage path with a killer, the other by writing the hit points
    // directly, so the clean-up must not depend on how the zero was reached.
    const Case kills[] = {
        {"a hit", [&] { c->ReceiveDamage(killer, 10000); }},
        {"a trap or the zone", [&] { c->SetHp(0); }},
    };
    for (const Case& k : kills) {
        SCOPED_TRACE(k.name);
        c->ServerSpawn(false);
        // A respawned character is invincible for a while, and the hit would do nothing until that
        // ends.
        ASSERT_TRUE(FramesUntil([&] { return !c->isInvincible.Get(); }, 3)) << "a hit must land";
        RecordingDamageEntity::Started().clear();
        Give(*c, *rifle, 10, 50);
        c->OnCmdAttack();
        ASSERT_TRUE(FramesUntil([&] { return c->AttackState().isPlayingAttackAnim; }, 1));
        k.kill();
        EXPECT_FALSE(c->AttackState().isPlayingAttackAnim);
        // 0.8 s covers twice the whole swing. The attack was never stopped by command, so the zero
        // below also means that the held intention starts no new swing while dead.
        Frames(40);
        EXPECT_EQ(Launched(), 0u) << "the swing cut before its launch launches nothing";
        EXPECT_EQ(SlotOf(*c, *rifle).currentAmmo, 10);

        // The first kill left the character dead, so it is spawned again to test the reload from a
        // living state.
        c->ServerSpawn(false);
        ASSERT_TRUE(FramesUntil([&] { return !c->isInvincible.Get(); }, 3));
        Give(*c, *rifle, 5, 50);
        c->OnCmdReload();
        ASSERT_TRUE(c->AttackState().isReloading);
        Frames(10);
        k.kill();
        EXPECT_FALSE(c->AttackState().isReloading);
        Frames(80);
        EXPECT_EQ(SlotOf(*c, *rifle).currentAmmo, 5) << "the reload cut by death refills nothing";
    }
}

TEST_F(WeaponAttackTest, ReviveStopsAReloadAskedForWhileDead) {
    WeaponData* shotgun = Gun("Shotgun", 0, 0.4f, 0.1f);
    shotgun->maxAmmo = 6;
    shotgun->maxReserveAmmo = 30;
    shotgun->reloadOneAmmoAtATime = true;
    shotgun->reloadDuration = 0.5f;
    StartHost();
    TestCharacter* c = Player();
    Give(*c, *shotgun, 2, 10);
    c->SetHp(0);
    c->OnCmdReload();  // a client may still ask while dead
    ASSERT_TRUE(c->AttackState().isReloading);
    // Only 0.1 s into the first unit of 0.5 s, so the reload is certainly still pending when the
    // revive comes.
    Frames(5);
    c->ServerRevive();
    EXPECT_FALSE(c->AttackState().isReloading);
    // 1.2 s is time for two more units. A chain that outlived the revive would push the clip to 7
    // or take the reserve below 30.
    Frames(60);
    EXPECT_EQ(SlotOf(*c, *shotgun).currentAmmo, 6) << "the revive's full clip, and no round over it";
    EXPECT_EQ(SlotOf(*c, *shotgun).currentReserveAmmo, 30);
}

}  // namespace
}  // namespace arena::testing
