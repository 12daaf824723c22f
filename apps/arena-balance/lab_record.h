#pragma once
// What the lab plays (a MatchJob) and what one bot-only match came to (a MatchRecord), with the
// one line a match's process sends back and the CSV the lab writes.

#include <cstdint>
#include <string>
#include <vector>

namespace arena::lab {

/// One match to play.
struct MatchJob {
    size_t index = 0;     ///< place in the run; the CSV keeps this order
    std::string variant;  ///< "baseline" or "change"
    std::string rule;     ///< a game rule name (Deathmatch, ...)
    std::string scene;    ///< "" = the rule's own map
    std::string mix;      ///< bot skills in turn, joined by '+' ("hard+normal"); "" = each preset's
    int bots = 16;
    int matchTime = 120;  ///< seconds of game time
    uint32_t seed = 1;
    bool overrides = false;  ///< plays with the run's --set values
};

/// One weapon's share of a match.
struct WeaponTally {
    std::string weapon;
    int kills = 0;
    int64_t damage = 0;  ///< hit points taken by its hits
};

struct MatchRecord {
    MatchJob job;
    double length = 0;                      ///< seconds of game time to the match's end
    int kills = 0;                          ///< by an attack
    int deaths = 0;                         ///< every death, the zone's and the traps' too
    int zoneDeathsInside = 0;               ///< battle royale: deaths inside the zone
    int zoneDeathsOutside = 0;              ///< ... and outside it
    std::vector<double> outsideDeathTimes;  ///< seconds into the match of the deaths outside the zone
    double timeToKillSum = 0;               ///< seconds from a victim's first hit in its life to its death
    int timeToKillCount = 0;
    int maxLevel = 0;
    double meanLevel = 0;
    int pickups = 0;   ///< weapons and ammunition taken
    int powerUps = 0;  ///< power-ups taken
    int scoreMax = 0;
    int scoreMin = 0;
    double scoreSpread = 0;            ///< standard deviation of the final scores
    bool leaderTopKiller = false;      ///< the score leader has the most kills (ties count)
    std::string winnerSkill;           ///< skill of the score leader
    std::vector<WeaponTally> weapons;  ///< every catalog weapon, in catalog order
    std::string error;                 ///< set when the match could not be played

    double MeanTimeToKill() const { return timeToKillCount > 0 ? timeToKillSum / timeToKillCount : 0; }
};

/// The record as one line of text (no line break), and back; false for a line that does not read.
std::string RecordLine(const MatchRecord& record);
bool ReadRecordLine(const std::string& line, MatchRecord& out);

/// The CSV header and rows, one row per record: the job, the figures, then kills and damage per
/// weapon (the weapons of the first record).
std::string RecordsCsv(const std::vector<MatchRecord>& records);

}  // namespace arena::lab
