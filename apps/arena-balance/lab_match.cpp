/*
 * Plays one bot match in this process and measures it. PlayMatch sets process-wide state, loads
 * the boot scene, applies overrides and steps frames until the match ends or a limit is reached.
 * Meanwhile a watcher component looks at the world late in each frame and receives damage notes;
 * both feed one record and a table of characters by network id, from which the final scores and
 * the winner are worked out. The order matters: process settings precede loading, content
 * overrides precede the first frame, and scene overrides wait for the gameplay manager but precede
 * watching.
 */
#include "apps/arena-balance/lab_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_folder.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/catalog/game_instance.h"
#include "src/catalog/game_startup.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/data/bot_preset_list.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/base_network_game_manager.h"

#ifndef ARENA_INSTALLED_ASSETS
#define ARENA_INSTALLED_ASSETS ""
#endif

namespace arena::lab {
namespace {
// Game seconds per stepped frame, also used to turn the time limit into a number of frames.
constexpr float kFrameTime = 1.0f / 30;
}  // namespace

/// Follows the match: hits, deaths, pickups, power-ups and each character's last standing.
class MatchWatch : public SceneComponent {
    ARENA_OBJECT(MatchWatch, SceneComponent)
public:
    // What was last seen of one character. It outlives the character, so the final table can
    // include those already removed from the world.
    struct Fighter {
        bool alive = false;
        double firstHitAt = -1;  ///< match seconds of the first hit in this life
        int32_t score = 0;
        int32_t kills = 0;
        int32_t level = 1;
        std::string skill;
    };

    Ref<BaseNetworkGameManager> manager;
    MatchRecord record;
    std::map<NetId, Fighter> fighters;
    // Holds positions in record.weapons, not pointers, because that vector can move its elements
    // when it grows.
    std::map<std::string, size_t> weaponIndex;
    std::set<NetId> pickups;  ///< in the world at the last look
    std::set<NetId> powerUps;
    std::vector<Override> sceneOverrides;
    bool sceneApplied = false;

    // Called once the match is running. Giving every weapon of the catalog an entry first means
    // that a weapon nobody used still appears, with zeros.
    void Begin() {
        watching = true;
        for (const WeaponData* weapon : GameInstance::WeaponList()) Tally(weapon->GetId());
        damage = CharacterEntity::onServerDamage().Add([this](const DamageNote& note) { OnDamage(note); });
    }

    // Seconds since the rule's start time, or 0 while there is no manager or rule.
    double MatchSeconds() const {
        const BaseNetworkGameManager* m = manager.Get();
        return m != nullptr && m->gameRule != nullptr ? Time::UnscaledTime() - m->gameRule->matchStartTime
                                                      : 0;
    }

    /// One pass over the match's objects, every frame.
    void Look() {
        const double now = MatchSeconds();
        const BRGameplayManager* zone = BRGameplayManager::Singleton();
        for (CharacterEntity* character : World::Get().FindAllOfType<CharacterEntity>()) {
            if (character->Object().IsTemplate()) continue;
            Fighter& f = fighters[character->GetNetId()];
            const bool alive = character->Hp() > 0;
            // A death is the change from alive to dead between two looks, so a body that stays at
            // 0 Hp counts once. A new entry starts as not alive, so a character first seen at 0 Hp
            // adds no death.
            if (f.alive && !alive) Died(*character, zone, now);
            // A new life starts without a first hit, so damage from the previous life cannot
            // lengthen the next time to kill.
            if (!f.alive && alive) f.firstHitAt = -1;
            f.alive = alive;
            f.score = character->Score();
            f.kills = character->KillCount();
            // Unlike score and kills, which follow the latest value, the level keeps the highest
            // seen.
            f.level = std::max(f.level, character->level.Get());
            // Only bots have a skill here; for others it stays empty, and Finish reports such a
            // winner as "player".
            if (const auto* bot = dynamic_cast<const BotEntity*>(character))
                f.skill = BotSkillName(bot->skill);
        }
        // Taken ones leave the world (a pickup in the frame it is taken); nothing else removes them
        // during a match.
        record.pickups += Gone<PickupEntity>(pickups);
        record.powerUps += Gone<PowerUpEntity>(powerUps);
    }

    /// The final table from what was last seen of everyone (battle royale removes its dead).
    void Finish() {
        // The length is set even when no character was ever seen; the remaining fields then keep
        // their defaults.
        record.length = MatchSeconds();
        std::vector<const Fighter*> all;
        for (const auto& [id, f] : fighters) all.push_back(&f);
        if (all.empty()) return;
        double sum = 0, levels = 0;
        // Both extremes start from a real score and not from 0; otherwise a table of only negative
        // scores would report a maximum of 0.
        record.scoreMax = record.scoreMin = all.front()->score;
        int mostKills = 0;
        const Fighter* leader = all.front();
        for (const Fighter* f : all) {
            sum += f->score;
            levels += f->level;
            record.maxLevel = std::max(record.maxLevel, f->level);
            record.scoreMin = std::min(record.scoreMin, f->score);
            record.scoreMax = std::max(record.scoreMax, f->score);
            mostKills = std::max(mostKills, f->kills);
            // On equal scores the earlier entry in the map's order stays the leader.
            if (f->score > leader->score) leader = f;
        }
        // A battle royale is won by the one left standing.
        const auto standing =
            std::count_if(all.begin(), all.end(), [](const Fighter* f) { return f->alive; });
        // Exactly one survivor replaces the leader by score. With none or several alive, as when
        // the frame limit cut the match short, the leader by score stands.
        if (BRGameplayManager::Singleton() != nullptr && standing == 1)
            leader = *std::find_if(all.begin(), all.end(), [](const Fighter* f) { return f->alive; });
        const double mean = sum / static_cast<double>(all.size());
        double squares = 0;
        // The spread is the standard deviation over all fighters: scores 10, 20 and 30 have mean
        // 20 and squares summing to 200, so the spread is the root of 200 / 3, about 8.2.
        for (const Fighter* f : all) squares += (f->score - mean) * (f->score - mean);
        record.scoreSpread = std::sqrt(squares / static_cast<double>(all.size()));
        record.meanLevel = levels / static_cast<double>(all.size());
        // A leader who shares the highest kill count still counts as top killer.
        record.leaderTopKiller = leader->kills == mostKills;
        record.winnerSkill = leader->skill.empty() ? "player" : leader->skill;
    }

protected:
    // Late in the frame: a pickup taken in this frame's steps is gone once the frame ends.
    void OnLateFrame() override {
        // Nothing is recorded until Begin has run, which leaves out the frames spent starting up.
        if (watching) Look();
    }

private:
    Subscription damage;
    bool watching = false;

    /// How many of `known` are no longer in the world; `known` becomes those that are.
    template <class T>
    static int Gone(std::set<NetId>& known) {
        // Compares the ids of two looks: known {3, 5, 8} against {5, 8, 9} now gives 1 gone, and 9
        // is remembered for the next look. An entity already being destroyed counts as gone. The
        // first look, with nothing known, gives 0.
        std::set<NetId> now;
        for (T* entity : World::Get().FindAllOfType<T>())
            if (!entity->Object().IsTemplate() && !entity->Object().IsDestroying())
                now.insert(entity->GetNetId());
        int gone = 0;
        for (NetId id : known) gone += now.count(id) == 0 ? 1 : 0;
        known = std::move(now);
        return gone;
    }

    // emplace leaves an existing id's index alone, so only a new id appends an entry. The
    // reference holds until the next new id, which may move the vector, so it should not be kept
    // across calls.
    WeaponTally& Tally(const std::string& id) {
        const auto [it, added] = weaponIndex.emplace(id, record.weapons.size());
        if (added) record.weapons.push_back({id, 0, 0});
        return record.weapons[it->second];
    }

    void OnDamage(const DamageNote& note) {
        const double now = MatchSeconds();
        // Damage that comes without a weapon is gathered under "none".
        WeaponTally& tally = Tally(note.weapon != nullptr ? note.weapon->GetId() : "none");
        tally.damage += note.loss;
        Fighter& victim = fighters[note.victim->GetNetId()];
        // Only the first hit of a life sets the time. A later hit finds a value that is not
        // negative and leaves it.
        if (victim.firstHitAt < 0) victim.firstHitAt = now;
        if (!note.killed) return;
        ++tally.kills;
        ++record.kills;
        // Runs from the first hit to the killing one: hits at 12.0 and 14.5 add 2.5. A kill by a
        // single hit adds 0, because its first-hit time was set just above.
        record.timeToKillSum += now - victim.firstHitAt;
        ++record.timeToKillCount;
        victim.firstHitAt = -1;
    }

    // Counts each death, then sorts it by the battle royale circle. Outside battle royale and
    // before the first circle there is nothing to sort by, so the inside and outside counts may
    // sum to less than the deaths.
    void Died(const CharacterEntity& character, const BRGameplayManager* zone, double now) {
        ++record.deaths;
        if (zone == nullptr || zone->currentState.Get() == BRState::WaitingForPlayers ||
            zone->currentState.Get() == BRState::WaitingForFirstCircle)
            return;
        const Vector3 at = character.GetTransform().Position();
        const Vector3 centre = zone->currentCenterPosition.Get();
        // Height is ignored: offsets of 30 in x and 40 in z give 50, which a radius of exactly 50
        // still counts as inside.
        const float distance = std::hypot(at.x - centre.x, at.z - centre.z);
        if (distance <= zone->currentRadius.Get()) {
            ++record.zoneDeathsInside;
        } else {
            ++record.zoneDeathsOutside;
            record.outsideDeathTimes.push_back(now);
        }
    }
};

ARENA_REGISTER(MatchWatch)

namespace {

// Keeps order and repeats: "hard+normal" gives hard, then normal. An unknown name is dropped, and
// an empty mix gives an empty list.
std::vector<BotSkill> Skills(const std::string& mix) {
    std::vector<BotSkill> skills;
    size_t from = 0;
    while (from <= mix.size() && !mix.empty()) {
        const size_t plus = mix.find('+', from);
        const std::string name =
            mix.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        if (const auto skill = ParseBotSkill(name)) skills.push_back(*skill);
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    return skills;
}

// The record keeps its job, so a failure can still be matched to the configuration it belongs to.
MatchRecord Failed(const MatchJob& job, std::string error) {
    MatchRecord record;
    record.job = job;
    record.error = std::move(error);
    return record;
}

}  // namespace

MatchRecord PlayMatch(const MatchJob& job, const MatchSetup& setup) {
    // Seeded ahead of loading, so that draws made while the content loads also follow from the
    // job's seed.
    Random::Seed(job.seed);
    Log::SetConsoleLevel(LogLevel::Error);
    // The rule, the bot count and the optional map reach the game as command-line arguments, so
    // they are put in place before the boot scene loads.
    std::vector<std::string> args{"arena-balance", "-gameServerPort",       "0", "-gameRule", job.rule,
                                  "-gameBotCount", std::to_string(job.bots)};
    if (!job.scene.empty()) args.insert(args.end(), {"-gameOnlineScene", job.scene});
    Application::SetCommandLine(args);
    Application::SetHeadless(true);
    FrameLoop::UseManualClock();
    BotEntity::SetFightsWithoutPlayers(true);
    BotEntity::SetSkillOverride(Skills(job.mix));
    BRGameplayManager::SetTimingScale(setup.zoneTimeScale);

    const auto folder = ResolveAssetsFolder(setup.assetsFolder, "scenes/Boot.json", ARENA_INSTALLED_ASSETS);
    const BootLoad boot = LoadBootScene(folder);
    if (boot.manager == nullptr) return Failed(job, "the content did not load: " + boot.failure);
    // Rule and scene names are checked after loading, when the content is there, and before any
    // frame is stepped, so a wrong name fails with a clear message.
    BaseNetworkGameRule* rule = BaseNetworkGameInstance::FindRule(job.rule);
    if (rule == nullptr) return Failed(job, "no game rule " + text::ForLog(job.rule));
    if (!job.scene.empty() && !SceneManager::HasScene(job.scene))
        return Failed(job, "no scene " + text::ForLog(job.scene));
    rule->ReadConfigs({{"MatchTime", std::to_string(job.matchTime)}});
    std::vector<Override> sceneOverrides;
    if (job.overrides) {
        // Overrides apply in the order given and the first failure ends the job. Those aimed at a
        // scene are also kept, to be applied again to the live scene once the match has one.
        for (const Override& o : setup.overrides) {
            std::string error;
            if (!ApplyContentOverride(o, error)) return Failed(job, error);
            if (o.target == Override::Target::Scene) sceneOverrides.push_back(o);
        }
        // The catalog copied its bot presets when it was made: a changed list is copied again.
        GameInstance* catalog = GameInstance::Singleton();
        if (catalog != nullptr && catalog->botPresets != nullptr) catalog->bots = catalog->botPresets->bots;
    }

    SceneObject* holder = SceneObject::Create("MatchWatch");
    // The watcher is made before the match's scene loads and must outlast that load to see the
    // match.
    holder->SetSurviveSceneLoads(true);
    auto* watch = holder->AddComponent<MatchWatch>();
    watch->manager = Ref<BaseNetworkGameManager>(boot.manager);
    watch->record.job = job;
    bool begun = false;
    // A battle royale gathers its players first; anything past the limit is a match that hangs.
    const int limit = static_cast<int>((2.0f * static_cast<float>(job.matchTime) + 60) / kFrameTime);
    for (int frame = 0; frame < limit && !Application::IsQuitRequested(); ++frame) {
        FrameLoop::StepFrames(1, kFrameTime);
        BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
        // Frames pass without further work until the server is active and a rule is set. The
        // manager is looked up anew each frame, so no stale pointer is used after a scene change.
        if (m == nullptr || !m->IsServerActive() || m->gameRule == nullptr) continue;
        // Runs once, in the first frame that has a gameplay manager. The scene overrides go in
        // before Begin, so the record covers play with the changed values only.
        if (!begun && GameplayManager::Singleton() != nullptr) {
            begun = true;
            watch->manager = Ref<BaseNetworkGameManager>(m);
            for (const Override& o : sceneOverrides) {
                std::string error;
                if (!ApplySceneOverride(o, error)) return Failed(job, error);
            }
            watch->Begin();
        }
        if (!begun) continue;
        // A rule without a clock (Endless) ends at the lab's match time; a battle royale ends
        // with its last survivor.
        if (!m->gameRule->HasOptionMatchTime() && BRGameplayManager::Singleton() == nullptr &&
            !m->gameRule->IsMatchEnded() && watch->MatchSeconds() >= job.matchTime)
            m->gameRule->EndMatchNow();
        // Either the rule or the manager can report the end. The loop also stops at the limit or
        // on a quit request, and Finish then works with what was seen so far.
        if (m->gameRule->IsMatchEnded() || m->IsMatchEnded()) break;
    }
    watch->Finish();
    MatchRecord record = watch->record;
    // Tells a match that never got going from one that was played and recorded nothing.
    if (!begun) record.error = "the match did not start";
    return record;
}

}  // namespace arena::lab
