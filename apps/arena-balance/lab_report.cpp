/*
 * Turns the records of a run into a Markdown report, a CSV file, gnuplot data files and plots.
 * Groups gathers the matches that could be played by variant, rule, scene and mix. Column then
 * reduces a group to one number per match, and the statistics functions turn such columns into
 * estimates with intervals. GroupSection describes one group, CompareSection sets a baseline
 * beside its change, and PlotScript writes the same kind of figures for gnuplot. WriteReport
 * drives it all and writes the report last, because its text depends on whether the plots could be
 * drawn.
 */
#include "apps/arena-balance/lab_report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>

#include "apps/arena-balance/lab_stats.h"

namespace arena::lab {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<const MatchRecord*>;
using Figure = std::function<double(const MatchRecord&)>;

// Matches that share variant, rule, scene and mix. The matches are pointers into the caller's
// record vector, which must outlive the group and must not be resized meanwhile.
struct Group {
    std::string variant, rule, scene, mix;
    Records matches;

    std::string Title() const {
        return fmt::format("{} · {} · {} · {}", variant, rule, scene.empty() ? "the rule's map" : scene,
                           mix.empty() ? "presets' skills" : mix);
    }
    /// For plot keys: no spaces.
    std::string Label() const {
        // Used as a column header in data files split at blanks, for example
        // `change/Deathmatch/hard+normal`; a space in it would shift the columns after it.
        return fmt::format("{}/{}{}/{}", variant, rule, scene.empty() ? "" : "@" + scene,
                           mix.empty() ? "presets" : mix);
    }
    // Leaves the variant out on purpose: it is what differs between the two sides of a comparison.
    bool SameSetup(const Group& o) const { return rule == o.rule && scene == o.scene && mix == o.mix; }
};

// Groups come in the order their first match appears. A group is created together with its first
// match, so none is empty, and later code calls front() and divides by the match count on that
// ground. Failed matches are left out.
std::vector<Group> Groups(const std::vector<MatchRecord>& records) {
    std::vector<Group> groups;
    for (const MatchRecord& r : records) {
        if (!r.error.empty()) continue;
        const MatchJob& j = r.job;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.variant == j.variant && g.rule == j.rule && g.scene == j.scene && g.mix == j.mix;
        });
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{j.variant, j.rule, j.scene, j.mix, {}});
        it->matches.push_back(&r);
    }
    return groups;
}

// Values keep the order of the matches, so two columns of the same group line up: entry i of both
// belongs to the same match.
std::vector<double> Column(const Records& matches, const Figure& figure) {
    std::vector<double> values;
    for (const MatchRecord* r : matches) values.push_back(figure(*r));
    return values;
}

/// Weapon names in the order they first appear.
std::vector<std::string> WeaponNames(const std::vector<MatchRecord>& records) {
    std::vector<std::string> names;
    for (const MatchRecord& r : records)
        for (const WeaponTally& w : r.weapons)
            if (std::find(names.begin(), names.end(), w.weapon) == names.end()) names.push_back(w.weapon);
    return names;
}

const WeaponTally* Find(const MatchRecord& r, const std::string& weapon) {
    for (const WeaponTally& w : r.weapons)
        if (w.weapon == weapon) return &w;
    return nullptr;
}

// A weapon without a tally counts as 0 instead of being skipped, which keeps the column as long as
// the group.
double Kills(const MatchRecord& r, const std::string& weapon) {
    const WeaponTally* w = Find(r, weapon);
    return w != nullptr ? w->kills : 0;
}

double Damage(const MatchRecord& r, const std::string& weapon) {
    const WeaponTally* w = Find(r, weapon);
    return w != nullptr ? static_cast<double>(w->damage) : 0;
}

double TotalDamage(const MatchRecord& r) {
    double sum = 0;
    for (const WeaponTally& w : r.weapons) sum += static_cast<double>(w.damage);
    return sum;
}

/// The skills of a mix, one per bot in turn.
std::vector<std::string> MixSkills(const std::string& mix) {
    std::vector<std::string> skills;
    size_t from = 0;
    while (!mix.empty()) {
        const size_t plus = mix.find('+', from);
        skills.push_back(mix.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    return skills;
}

struct NamedFigure {
    const char* name;
    Figure figure;
};

// Built once and shared. The entries are the table rows in report order, and each reads a single
// match; averaging is left to the callers.
const std::vector<NamedFigure>& Figures() {
    static const std::vector<NamedFigure> figures = {
        {"match length (s)", [](const MatchRecord& r) { return r.length; }},
        {"kills per match", [](const MatchRecord& r) { return static_cast<double>(r.kills); }},
        {"deaths per match (any cause)", [](const MatchRecord& r) { return static_cast<double>(r.deaths); }},
        {"time to kill (s, first hit to death)", [](const MatchRecord& r) { return r.MeanTimeToKill(); }},
        {"deaths without a killer (zone, traps)",
         [](const MatchRecord& r) { return static_cast<double>(r.deaths - r.kills); }},
        {"deaths inside the zone",
         [](const MatchRecord& r) { return static_cast<double>(r.zoneDeathsInside); }},
        {"deaths outside the zone",
         [](const MatchRecord& r) { return static_cast<double>(r.zoneDeathsOutside); }},
        {"highest level reached", [](const MatchRecord& r) { return static_cast<double>(r.maxLevel); }},
        {"mean level reached", [](const MatchRecord& r) { return r.meanLevel; }},
        {"pickups taken", [](const MatchRecord& r) { return static_cast<double>(r.pickups); }},
        {"power-ups taken", [](const MatchRecord& r) { return static_cast<double>(r.powerUps); }},
        {"best score", [](const MatchRecord& r) { return static_cast<double>(r.scoreMax); }},
        {"score spread (standard deviation)", [](const MatchRecord& r) { return r.scoreSpread; }},
        {"score leader has the most kills (share)",
         [](const MatchRecord& r) { return r.leaderTopKiller ? 1.0 : 0.0; }},
    };
    return figures;
}

std::string Number(double v) {
    // 123.4 prints as `123` and 12.346 as `12.35`; the sign does not affect the choice.
    return std::abs(v) >= 100 ? fmt::format("{:.0f}", v) : fmt::format("{:.2f}", v);
}

std::string Percent(double v) {
    return fmt::format("{:.1f} %", 100 * v);
}

void GroupSection(std::string& md, const Group& g, const std::vector<std::string>& weapons) {
    const Records& m = g.matches;
    // The range is the seed of the first and the last match, which relies on records arriving in
    // job order. A failed match leaves a gap that the range does not show, though the match count
    // does.
    md += fmt::format("\n## {}\n\n{} matches, seeds {}–{}.\n\n", g.Title(), m.size(), m.front()->job.seed,
                      m.back()->job.seed);
    md += "| figure | mean | 95 % interval |\n|---|---:|---|\n";
    for (const NamedFigure& f : Figures()) {
        const Estimate e = Mean(Column(m, f.figure));
        md += fmt::format("| {} | {} | {} – {} |\n", f.name, Number(e.value), Number(e.low), Number(e.high));
    }
    md +=
        "\n| weapon | kills | kill share | 95 % interval | damage share | 95 % interval "
        "|\n|---|---:|---:|---|---:|---|\n";
    // Kill shares are measured against the match's own kill total, damage shares against the sum
    // of the weapon tallies. The kill shares therefore add up to the whole only when the tallies
    // cover each kill.
    const std::vector<double> kills =
        Column(m, [](const MatchRecord& r) { return static_cast<double>(r.kills); });
    const std::vector<double> damage = Column(m, TotalDamage);
    for (const std::string& w : weapons) {
        const std::vector<double> k = Column(m, [&](const MatchRecord& r) { return Kills(r, w); });
        const Estimate ks = Share(k, kills);
        const Estimate ds = Share(Column(m, [&](const MatchRecord& r) { return Damage(r, w); }), damage);
        double total = 0;
        for (double x : k) total += x;
        md += fmt::format("| {} | {:.0f} | {} | {} – {} | {} | {} – {} |\n", w, total, Percent(ks.value),
                          Percent(ks.low), Percent(ks.high), Percent(ds.value), Percent(ds.low),
                          Percent(ds.high));
    }
    const std::vector<std::string> skills = MixSkills(g.mix);
    const std::set<std::string> distinct(skills.begin(), skills.end());
    // With fewer than two different skills a win share says nothing, so the section ends here. A
    // mix such as `hard+hard` counts as one skill. Anything added below this line is missing for
    // such groups.
    if (distinct.size() < 2) return;
    md +=
        "\nWin share by skill (the score leader; in a battle royale the last one standing):\n\n"
        "| skill | share of bots | wins | win share | 95 % interval |\n|---|---:|---:|---:|---|\n";
    const int bots = m.front()->job.bots;
    for (const std::string& skill : distinct) {
        int count = 0;
        // Deals the skills out to the bots in turn to get the share a skill would win by chance.
        // With 16 bots and `hard+normal+normal`, bots 0, 3, 6, 9, 12 and 15 are hard: 6 of 16, or
        // 37.5 %, against 62.5 % normal.
        for (int i = 0; i < bots; ++i)
            count += skills[static_cast<size_t>(i) % skills.size()] == skill ? 1 : 0;
        const size_t wins = static_cast<size_t>(
            std::count_if(m.begin(), m.end(), [&](const MatchRecord* r) { return r->winnerSkill == skill; }));
        const Estimate p = Proportion(wins, m.size());
        md += fmt::format("| {} | {} | {} | {} | {} – {} |\n", skill,
                          Percent(static_cast<double>(count) / bots), wins, Percent(p.value), Percent(p.low),
                          Percent(p.high));
    }
}

/// Per-match values of a change group in the baseline's seed order (pairs by seed).
std::pair<std::vector<double>, std::vector<double>> Pairs(const Group& base, const Group& change,
                                                          const Figure& f) {
    // Looks the change's values up by seed, then walks the baseline. A seed that failed on either
    // side drops out of both lists: with seeds 1, 2, 3 in the baseline and 1, 3 in the change, two
    // pairs remain. Both results have the same length, and entry i of each has the same seed.
    std::map<uint32_t, double> changed;
    for (const MatchRecord* r : change.matches) changed[r->job.seed] = f(*r);
    std::pair<std::vector<double>, std::vector<double>> out;
    for (const MatchRecord* r : base.matches) {
        const auto it = changed.find(r->job.seed);
        if (it == changed.end()) continue;
        out.first.push_back(f(*r));
        out.second.push_back(it->second);
    }
    return out;
}

// Adds one table for two groups of the same setup. The means come from the paired matches, so they
// can differ from those in the groups' own sections when some seed has no partner.
void CompareSection(std::string& md, const Group& base, const Group& change,
                    const std::vector<std::string>& weapons) {
    md += fmt::format("\n## Baseline against change · {} · {} · {}\n\n", base.rule,
                      base.scene.empty() ? "the rule's map" : base.scene,
                      base.mix.empty() ? "presets' skills" : base.mix);
    md +=
        "Paired by seed; a difference is beyond the noise when it is at least 2.58 standard errors from 0 "
        "(99 %), or every pair moved the same way by the same amount.\n\n"
        "| figure | baseline | change | difference | 95 % interval | beyond noise "
        "|\n|---|---:|---:|---:|---|---|\n";
    // A copy, since the weapon figures appended below belong to this call and must not end up in
    // the shared list.
    std::vector<NamedFigure> figures = Figures();
    for (const std::string& w : weapons) {
        // A share per match, so each match weighs the same: 2 of 4 kills and 1 of 10 average to
        // 0.30, where pooled kills would give 3 of 14, or 0.21. A match without kills counts as 0.
        // The null name marks a weapon figure.
        figures.push_back(
            {nullptr, [w](const MatchRecord& r) { return r.kills > 0 ? Kills(r, w) / r.kills : 0.0; }});
        figures.push_back({nullptr, [w](const MatchRecord& r) {
                               const double total = TotalDamage(r);
                               return total > 0 ? Damage(r, w) / total : 0.0;
                           }});
    }
    // Recovers the weapon from the order in which the figures were appended, kills then damage for
    // each: 0 and 1 are the first weapon's, 2 and 3 the second's. Appending another figure per
    // weapon means changing the divisor here too.
    size_t weaponFigure = 0;
    for (const NamedFigure& f : figures) {
        std::string name = f.name != nullptr ? f.name : "";
        if (f.name == nullptr) {
            name = fmt::format("{} share of {}", weapons[weaponFigure / 2],
                               weaponFigure % 2 == 0 ? "kills" : "damage");
            ++weaponFigure;
        }
        const auto [b, c] = Pairs(base, change, f.figure);
        const Difference d = Paired(b, c);
        md +=
            fmt::format("| {} | {} | {} | {:+.3f} | {:+.3f} – {:+.3f} | {} |\n", name, Number(Mean(b).value),
                        Number(Mean(c).value), d.mean, d.low, d.high, d.beyondNoise ? "**yes**" : "no");
    }
}

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
    // A failed open leaves the stream in a failed state and the write then does nothing, so the
    // test after it catches that case too.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (out) return true;
    error = "cannot write " + path.string();
    return false;
}

/// The data files and the gnuplot script of the four plots.
std::string PlotScript(const std::vector<Group>& groups, const std::vector<std::string>& weapons,
                       const fs::path& folder, std::string& error) {
    // There must be at least one group: the script uses `g - 1` as the last loop index, and an
    // unsigned 0 would wrap to a huge number. WriteReport checks this before calling.
    const size_t g = groups.size();
    std::string killData = "weapon";
    // Three columns per group, the value and both ends of its interval, after the weapon name.
    // Group i starts at column 2 + 3i, which the plot command below counts on.
    for (const Group& group : groups) killData += fmt::format(" {0} {0}-low {0}-high", group.Label());
    killData += "\n";
    for (const std::string& w : weapons) {
        killData += w;
        for (const Group& group : groups) {
            const Estimate e = Share(
                Column(group.matches, [&](const MatchRecord& r) { return Kills(r, w); }),
                Column(group.matches, [](const MatchRecord& r) { return static_cast<double>(r.kills); }));
            killData += fmt::format(" {:.4f} {:.4f} {:.4f}", e.value, e.low, e.high);
        }
        killData += "\n";
    }
    // Match lengths and zone deaths in bins, each group's counts per match.
    double longest = 1;
    for (const Group& group : groups)
        for (const MatchRecord* r : group.matches) longest = std::max(longest, r->length);
    // Aims at about 30 bins of whole seconds and at least 1 s each. A longest match of 120 s gives
    // bins of 4 s; one of 20 s gives bins of 1 s.
    const double lengthBin = std::max(1.0, std::ceil(longest / 30));
    // The extra bin is for a match of exactly the greatest length: 120 s in bins of 4 s falls into
    // bin 30, so 31 bins are needed.
    const int lengthBins = static_cast<int>(std::ceil(longest / lengthBin)) + 1;
    // The width is also written into the script below, as the axis text `bins of 10 s` and the
    // half-bin shift `$1+5`; the three have to change together.
    constexpr double kZoneBin = 10;
    const int zoneBins = static_cast<int>(std::ceil(longest / kZoneBin)) + 1;
    std::string lengthData = "from", zoneData = "from";
    for (const Group& group : groups) {
        lengthData += " " + group.Label();
        zoneData += " " + group.Label();
    }
    lengthData += "\n";
    zoneData += "\n";
    bool anyZoneDeath = false;
    // One loop fills both tables, so it runs to the longer one and each table stops at its own
    // count. For 400 s the lengths take 30 rows of 14 s and the zone deaths 41 rows of 10 s.
    for (int b = 0; b < std::max(lengthBins, zoneBins); ++b) {
        if (b < lengthBins) lengthData += fmt::format("{:.1f}", b * lengthBin);
        if (b < zoneBins) zoneData += fmt::format("{:.1f}", b * kZoneBin);
        for (const Group& group : groups) {
            int lengths = 0;
            double zone = 0;
            for (const MatchRecord* r : group.matches) {
                // Lengths stay plain counts of matches, whereas zone deaths are divided by the
                // group's matches below, so groups of different size can be compared.
                lengths += static_cast<int>(r->length / lengthBin) == b ? 1 : 0;
                for (double t : r->outsideDeathTimes) zone += static_cast<int>(t / kZoneBin) == b ? 1 : 0;
            }
            anyZoneDeath = anyZoneDeath || zone > 0;
            if (b < lengthBins) lengthData += fmt::format(" {}", lengths);
            if (b < zoneBins)
                zoneData += fmt::format(" {:.3f}", zone / static_cast<double>(group.matches.size()));
        }
        if (b < lengthBins) lengthData += "\n";
        if (b < zoneBins) zoneData += "\n";
    }
    // Win share by skill over every match of a mix of several skills.
    std::map<std::string, std::pair<size_t, double>> wins;  // skill -> wins, bots of it
    // Counts matches whose mix has at least two different skills, over all groups and both
    // variants. It is the number of trials behind each skill's win share, including matches in
    // which that skill did not play.
    size_t mixed = 0;
    for (const Group& group : groups) {
        const std::vector<std::string> skills = MixSkills(group.mix);
        if (std::set<std::string>(skills.begin(), skills.end()).size() < 2) continue;
        for (const MatchRecord* r : group.matches) {
            ++mixed;
            for (int i = 0; i < r->job.bots; ++i)
                wins[skills[static_cast<size_t>(i) % skills.size()]].second += 1;
            wins[r->winnerSkill].first += 1;
        }
    }
    std::string winData = "skill wins low high bots\n";
    for (const auto& [skill, tally] : wins) {
        // A winner's skill that no bot of a mix was dealt still gets an entry through `wins[...]`.
        // It has no share of bots to stand against, so it is left out of the file.
        if (tally.second == 0) continue;
        const Estimate p = Proportion(tally.first, mixed);
        // Divides by the bots of all skills: ten matches of 16 bots with `hard+normal` give 80
        // each, so both rows show 0.5 as the share of bots.
        double bots = 0;
        for (const auto& [s, t] : wins) bots += t.second;
        winData += fmt::format("{} {:.4f} {:.4f} {:.4f} {:.4f}\n", skill, p.value, p.low, p.high,
                               tally.second / bots);
    }
    for (const auto& [name, data] : {std::pair<const char*, std::string*>{"kill_share.dat", &killData},
                                     {"match_length.dat", &lengthData},
                                     {"zone_deaths.dat", &zoneData},
                                     {"win_share.dat", &winData}})
        if (!WriteFile(folder / name, *data, error)) return "";

    // With enhanced text on, gnuplot reads characters such as `_` and `@` as markup, and group
    // labels put an `@` before the scene name.
    std::string gp =
        "set terminal pngcairo size 1100,520 font 'DejaVu Sans,10'\nset termoption noenhanced\n"
        "set style fill solid 0.7 border -1\nset grid ytics\nset key outside right top\n";
    // Column numbers follow the layout of the kill data: the second group, i = 1, reads columns 5,
    // 6 and 7 and takes its title from the header of column 5.
    gp += fmt::format(
        "set output 'kill_share.png'\nset title 'Kill share by weapon (95 % intervals)'\nset style data "
        "histogram\n"
        "set style histogram errorbars gap 1 lw 1\nset yrange [0:*]\nset ylabel 'share of kills'\n"
        "set xtics rotate by -30\nplot for [i=0:{}] 'kill_share.dat' using (column(2+3*i)):(column(3+3*i)):"
        "(column(4+3*i)):xtic(1) title columnheader(2+3*i)\n",
        g - 1);
    // Bins are stored by their lower edge, so half a bin is added to centre each step over the
    // span it counts.
    gp += fmt::format(
        "set output 'match_length.png'\nset title 'Match length'\nset style data lines\nset xtics norotate\n"
        "set xlabel 'seconds of game time (bins of {:.0f} s)'\nset ylabel 'matches'\n"
        "plot for [i=0:{}] 'match_length.dat' using ($1+{:.1f}/2):(column(2+i)) with histeps lw 2 title "
        "columnheader(2+i)\n",
        lengthBin, g - 1, lengthBin);
    gp +=
        "set output 'zone_deaths.png'\nset title 'Deaths outside the zone over the match'\n"
        "set xlabel 'seconds into the match (bins of 10 s)'\nset ylabel 'deaths per match'\n";
    // Without data gnuplot has nothing to scale the axes by, so the placeholder sets fixed ranges
    // around its message. Settings carry over to the next plot in the script, hence the label and
    // the x range are reset afterwards.
    gp += anyZoneDeath
              ? fmt::format(
                    "plot for [i=0:{}] 'zone_deaths.dat' using ($1+5):(column(2+i)) with histeps lw 2 "
                    "title columnheader(2+i)\n",
                    g - 1)
              : "set label 1 'no deaths outside a zone in this run' at graph 0.5,0.5 center\n"
                "set xrange [0:1]\nset yrange [0:1]\nplot NaN notitle\nunset label 1\nset xrange [*:*]\n";
    gp +=
        "set output 'win_share.png'\nset title 'Win share by skill (95 % intervals) against the share of "
        "bots'\n"
        "set xlabel ''\nset ylabel 'share'\nset yrange [0:1]\nset style data histogram\n"
        "set style histogram errorbars gap 1 lw 1\n";
    // The error bar style wants value, low and high. The share of bots has no interval, so column
    // 5 is given three times and its bars have zero height.
    gp += wins.empty()
              ? "set label 1 'no match mixed skills in this run' at graph 0.5,0.5 center\nplot NaN notitle\n"
              : "plot 'win_share.dat' using 2:3:4:xtic(1) title columnheader(2), '' using 5:5:5 title "
                "columnheader(5)\n";
    return gp;
}

// True when gnuplot ran and exited with 0. The folder is changed in the child, so the script's
// relative file names resolve while this process keeps its own working directory.
bool RunGnuplot(const fs::path& folder) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        // Returns just when gnuplot could not be started. The child then leaves through _exit,
        // which neither runs the parent's exit handlers nor flushes output buffers copied by the
        // fork.
        execlp("gnuplot", "gnuplot", "plots.gp", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

double MatchesPerMinute(const RunSummary& run, size_t matches) {
    // Forty matches in 30 s make 80 per minute. A run without measured time gives 0 instead of a
    // division by zero.
    return run.wallSeconds > 0 ? static_cast<double>(matches) * 60 / run.wallSeconds : 0;
}

std::string ReportMarkdown(const std::vector<MatchRecord>& records, const RunSummary& run, bool plots) {
    const std::vector<Group> groups = Groups(records);
    const std::vector<std::string> weapons = WeaponNames(records);
    // Failed matches are part of the total and of the rate in the summary line, but not of the
    // sections below, as Groups leaves them out.
    const size_t failed = static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [](const MatchRecord& r) { return !r.error.empty(); }));
    std::string md = "# Balance lab report\n\n`" + run.command + "`\n\n";
    md += fmt::format(
        "{} matches ({} failed) in {:.1f} s of wall time on {} processes: {:.0f} matches per minute.\n",
        records.size(), failed, run.wallSeconds, run.jobs, MatchesPerMinute(run, records.size()));
    if (!run.overrides.empty()) {
        md += "\nChanges (`--set`, in memory only):\n\n";
        for (const std::string& o : run.overrides) md += "- `" + o + "`\n";
    }
    for (const MatchRecord& r : records)
        if (!r.error.empty())
            md += fmt::format("\n- match {} (seed {}) failed: {}\n", r.job.index, r.job.seed, r.error);
    for (const Group& g : groups) GroupSection(md, g, weapons);
    // A comparison needs both variants of a setup. A run without `change` groups, or a setup in
    // which all matches of one side failed, adds no section here.
    for (const Group& base : groups) {
        if (base.variant != "baseline") continue;
        for (const Group& change : groups)
            if (change.variant == "change" && change.SameSetup(base))
                CompareSection(md, base, change, weapons);
    }
    if (plots)
        md +=
            "\n## Plots\n\n![kill share by weapon](kill_share.png)\n\n![match length](match_length.png)\n\n"
            "![deaths outside the zone](zone_deaths.png)\n\n![win share by skill](win_share.png)\n";
    return md;
}

bool WriteReport(const std::vector<MatchRecord>& records, const RunSummary& run,
                 const std::string& folderName, bool plots, std::string& error) {
    const fs::path folder(folderName);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code is what counts, not the return value: create_directories also returns false
    // when the folder already exists, which is fine here.
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // The raw records go out first, so they are kept even if a later step fails.
    if (!WriteFile(folder / "matches.csv", RecordsCsv(records), error)) return false;
    std::string md = ReportMarkdown(records, run, plots);
    const std::vector<Group> groups = Groups(records);
    if (plots && !groups.empty()) {
        // PlotScript writes the data files itself and returns the script's text, so they are in
        // the folder before gnuplot runs.
        const std::string gp = PlotScript(groups, WeaponNames(records), folder, error);
        if (gp.empty()) return false;
        if (!WriteFile(folder / "plots.gp", gp, error)) return false;
        // A missing or failing gnuplot does not fail the report; it adds a note, and the script
        // stays in the folder to be run by hand.
        if (!RunGnuplot(folder))
            md += "\n(The plots could not be drawn: is gnuplot installed? `plots.gp` is there.)\n";
    }
    return WriteFile(folder / "report.md", md, error);
}

}  // namespace arena::lab
