/*
 * Converts match records to and from the tab-separated line a child process sends, and writes a
 * whole run as CSV. RecordLine and ReadRecordLine have to agree on 27 fields in a fixed order; two
 * of these are lists packed with spaces and colons. RecordsCsv is one-way and leaves out the
 * single death times.
 */
#include "apps/arena-balance/lab_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "engine/base/parse.h"

namespace arena::lab {
namespace {

constexpr char kSeparator = '\t';

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline drops an empty last part, so it is added back. A record without an error ends in a
    // tab, and without this line it would split into 26 fields and be refused.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::string Times(const std::vector<double>& times) {
    std::string out;
    for (double t : times) out += (out.empty() ? "" : " ") + fmt::format("{:.2f}", t);
    return out;
}

// Packs the tallies as `Rifle:3:240 Shotgun:1:90`, weapon, kills and damage. A weapon id must
// therefore hold no space or colon, or ReadRecordLine refuses the line or splits it wrongly.
std::string Weapons(const std::vector<WeaponTally>& weapons) {
    std::string out;
    for (const WeaponTally& w : weapons)
        out += (out.empty() ? "" : " ") + fmt::format("{}:{}:{}", w.weapon, w.kills, w.damage);
    return out;
}

bool ToInt(const std::string& text, int& out) {
    int32_t v = 0;
    if (!text::TryParseInt(text, v)) return false;
    out = v;
    return true;
}

// Parses as float, so a value comes back with about seven significant digits, enough for the two
// or three decimals the line carries at match scale.
bool ToDouble(const std::string& text, double& out) {
    float v = 0;
    if (!text::TryParseFloat(text, v)) return false;
    out = v;
    return true;
}

}  // namespace

// A new field needs a placeholder here plus the matching index and the count in ReadRecordLine.
// The job's `overrides` flag is not sent.
std::string RecordLine(const MatchRecord& r) {
    const MatchJob& j = r.job;
    // Names hold no tab: rule, scene and weapon ids are asset names, the mix a skill list.
    return fmt::format(
        "{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{:.3f}\t{}\t{}\t{}\t{}\t{}\t{:.3f}\t{}\t{}\t{:.3f}\t{}\t{}\t{}\t{}"
        "\t{:.3f}\t{}\t{}\t{}\t{}",
        j.index, j.variant, j.rule, j.scene, j.mix, j.bots, j.matchTime, j.seed, r.length, r.kills, r.deaths,
        r.zoneDeathsInside, r.zoneDeathsOutside, Times(r.outsideDeathTimes), r.timeToKillSum,
        r.timeToKillCount, r.maxLevel, r.meanLevel, r.pickups, r.powerUps, r.scoreMax, r.scoreMin,
        r.scoreSpread, r.leaderTopKiller ? 1 : 0, r.winnerSkill, Weapons(r.weapons), r.error);
}

bool ReadRecordLine(const std::string& line, MatchRecord& out) {
    const std::vector<std::string> f = Split(line, kSeparator);
    if (f.size() != 27) return false;
    MatchRecord r;
    MatchJob& j = r.job;
    int index = 0, seed = 0, topKiller = 0;
    // The numeric fields are read by position. Text fields 1 to 4, 24 and 26 and the two lists, 13
    // and 25, are taken further down; the chain stops at the first number that does not parse.
    bool ok = ToInt(f[0], index) && ToInt(f[5], j.bots) && ToInt(f[6], j.matchTime) && ToInt(f[7], seed) &&
              ToDouble(f[8], r.length) && ToInt(f[9], r.kills) && ToInt(f[10], r.deaths) &&
              ToInt(f[11], r.zoneDeathsInside) && ToInt(f[12], r.zoneDeathsOutside) &&
              ToDouble(f[14], r.timeToKillSum) && ToInt(f[15], r.timeToKillCount) &&
              ToInt(f[16], r.maxLevel) && ToDouble(f[17], r.meanLevel) && ToInt(f[18], r.pickups) &&
              ToInt(f[19], r.powerUps) && ToInt(f[20], r.scoreMax) && ToInt(f[21], r.scoreMin) &&
              ToDouble(f[22], r.scoreSpread) && ToInt(f[23], topKiller);
    if (!ok) return false;
    j.index = static_cast<size_t>(index);
    j.seed = static_cast<uint32_t>(seed);
    j.variant = f[1];
    j.rule = f[2];
    j.scene = f[3];
    j.mix = f[4];
    r.leaderTopKiller = topKiller != 0;
    r.winnerSkill = f[24];
    r.error = f[26];
    for (const std::string& t : Split(f[13], ' ')) {
        double v = 0;
        // An empty list field gives no parts, while doubled spaces give empty ones, which are
        // skipped rather than treated as bad numbers.
        if (t.empty()) continue;
        if (!ToDouble(t, v)) return false;
        r.outsideDeathTimes.push_back(v);
    }
    for (const std::string& w : Split(f[25], ' ')) {
        if (w.empty()) continue;
        const std::vector<std::string> p = Split(w, ':');
        WeaponTally tally;
        int damage = 0;
        if (p.size() != 3 || !ToInt(p[1], tally.kills) || !ToInt(p[2], damage)) return false;
        tally.weapon = p[0];
        tally.damage = damage;
        r.weapons.push_back(tally);
    }
    // The result is built in a local and handed over at the end, so `out` stays untouched when any
    // field fails.
    out = std::move(r);
    return true;
}

std::string RecordsCsv(const std::vector<MatchRecord>& records) {
    std::string csv =
        "index,variant,rule,scene,mix,bots,match_time,seed,length,kills,deaths,zone_deaths_inside,"
        "zone_deaths_outside,mean_time_to_kill,max_level,mean_level,pickups,power_ups,score_max,score_min,"
        "score_spread,leader_top_killer,winner_skill";
    // The weapon columns are the union over all records in order of first appearance. A failed
    // match carries no weapons, so taking them from one record could lose every column.
    std::vector<std::string> columns;
    for (const MatchRecord& r : records)
        for (const WeaponTally& w : r.weapons)
            if (std::find(columns.begin(), columns.end(), w.weapon) == columns.end())
                columns.push_back(w.weapon);
    // All kill columns come first, then all damage columns; the two loops that fill each row have
    // to keep the same order.
    for (const std::string& w : columns) csv += ",kills_" + w;
    for (const std::string& w : columns) csv += ",damage_" + w;
    csv += ",error\n";
    for (const MatchRecord& r : records) {
        const MatchJob& j = r.job;
        csv += fmt::format(
            "{},{},{},{},{},{},{},{},{:.3f},{},{},{},{},{:.3f},{},{:.3f},{},{},{},{},{:.3f},{},{}", j.index,
            j.variant, j.rule, j.scene, j.mix, j.bots, j.matchTime, j.seed, r.length, r.kills, r.deaths,
            r.zoneDeathsInside, r.zoneDeathsOutside, r.MeanTimeToKill(), r.maxLevel, r.meanLevel, r.pickups,
            r.powerUps, r.scoreMax, r.scoreMin, r.scoreSpread, r.leaderTopKiller ? 1 : 0, r.winnerSkill);
        // A weapon missing from a record yields an empty tally, which writes 0 and keeps the row
        // aligned with the header.
        const auto tally = [&r](const std::string& weapon) {
            const auto it = std::find_if(r.weapons.begin(), r.weapons.end(),
                                         [&](const WeaponTally& w) { return w.weapon == weapon; });
            return it != r.weapons.end() ? *it : WeaponTally{};
        };
        for (const std::string& w : columns) csv += fmt::format(",{}", tally(w).kills);
        for (const std::string& w : columns) csv += fmt::format(",{}", tally(w).damage);
        // Errors hold no comma or quote: they are the lab's own words around escaped input.
        std::string error = r.error;
        // Replacing these characters instead of quoting the field keeps each error in one cell on
        // one row.
        for (char& c : error)
            if (c == ',' || c == '"' || c == '\n') c = ' ';
        csv += "," + error + "\n";
    }
    return csv;
}

}  // namespace arena::lab
