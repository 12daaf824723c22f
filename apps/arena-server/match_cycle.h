#pragma once
// MatchCycle: what a dedicated server does between matches. Once the manager has told the clients
// that the match ended, it prints the end and the final score table, then either stops the server
// (the last match of the run) or, after the pause, starts the next match with the connected players:
// of the same rule, or of the next rule of its cycle. It can also end a match that runs past a
// time limit of the server's own (a rule without a clock never ends by itself).

#include <map>
#include <string>
#include <vector>

#include "apps/arena-server/server_options.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

/// The rotation in the order of one time round: as given, or shuffled.
std::vector<RotationEntry> DealRotation(const std::vector<RotationEntry>& rotation, bool shuffle);

class MatchCycle : public SceneComponent {
    ARENA_OBJECT(MatchCycle, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    double pause = 15;  ///< seconds of unscaled time from a match's end to the next start
    int matches = 0;    ///< matches to run before the server stops; 0 = no limit
    /// Rule names the matches take in turn (match n plays rules[(n-1) % size]); empty = the
    /// running rule every match. The first match is the start-up's, whatever the list says.
    std::vector<std::string> rules;
    std::map<std::string, std::string> ruleConfigs;  ///< given to each rule of the cycle before its match
    bool sceneGiven = false;  ///< -gameOnlineScene was given: every rule plays there
    double matchLimit = 0;  ///< seconds of unscaled time after which a running match is ended; 0 = none
    /// Rule and map of each match in turn (the start-up plays the first); over `rules` when set.
    std::vector<RotationEntry> rotation;
    bool shuffle = false;  ///< deal the rotation anew in a random order each time round

    /// The rotation's running deal, its first entry being the first match (the start-up's).
    std::vector<RotationEntry> dealt;
    /// The next match plays `rule` (empty = as planned) on `map` (empty = a map that offers the
    /// rule); the rotation goes on after it. False when the rule or the map is unknown.
    bool SetNext(const std::string& rule, const std::string& map);
    /// Whether SetNext would take them.
    static bool CanPlay(const std::string& rule, const std::string& map);
    /// Ends the running match now, as its rule would; false when none runs.
    bool EndMatch();
    /// Rule settings for the matches from the next one on (the running rule's included).
    void ReloadRuleConfigs(std::map<std::string, std::string> configs);

    /// Seconds the server keeps serving after its last match before it stops, so that the end
    /// of the match reaches every client ahead of the disconnect.
    static constexpr double kLastMatchGrace = 1.0;

    /// Matches that have ended so far.
    int Played() const { return played; }

protected:
    void OnFrame() override;

private:
    int played = 0;
    bool ended = false;
    double endedAt = 0;
    bool done = false;      ///< the last match has ended; the server stops after the grace
    double trimAt = -1;     ///< when to hand the old match's freed memory back (after the scene change)
    double startedAt = -1;  ///< unscaled time the running match started (the first frame for the first)

    size_t dealtAt = 0;    ///< the dealt entry of the running match
    RotationEntry chosen;  ///< SetNext's, for the next match only
    bool configsReloaded = false;  ///< the next match's rule reads ruleConfigs again

    /// Puts the cycle's next rule in place, with the bot count the server was started with.
    void TakeNextRule(BaseNetworkGameManager& m);
    /// Puts `next` in place: its rule (empty = the running one) and map.
    void TakeRuleAndMap(BaseNetworkGameManager& m, const RotationEntry& next);
};

}  // namespace server
}  // namespace arena
