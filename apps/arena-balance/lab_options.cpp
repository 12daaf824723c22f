/*
 * Turns the arena-balance command line into LabOptions through one flag table, which also produces
 * the usage text. A row pairs the description of a flag, with its kind, range and help, with a
 * target: either a field that takes the value directly or a small handler that converts or checks
 * it first. A handler refuses a value by setting the error and returning false. The rule that
 * involves two flags is checked after the table has been parsed.
 */
#include "apps/arena-balance/lab_options.h"

#include "engine/assets/asset_folder.h"
#include "engine/base/flag_table.h"
#include "engine/base/log_text.h"
#include "src/data/bot_data.h"

namespace arena::lab {
namespace {

constexpr size_t kHelpColumn = 28;

/// Each mix is skills joined by '+'; "preset" stands for each bot preset's own.
bool ReadMixes(const std::vector<std::string>& items, std::vector<std::string>& out, std::string& error) {
    // Each use of the flag starts a new list, so a repeated --mixes replaces the earlier one.
    out.clear();
    for (const std::string& mix : items) {
        // "preset" is stored as an empty string, which the match code reads as no skill override:
        // "hard+normal,preset" becomes two entries, "hard+normal" and an empty one.
        if (mix == "preset") {
            out.emplace_back();
            continue;
        }
        // Cuts the mix at each '+'. For "hard+normal" the first '+' is at 4, so "hard" is checked,
        // `from` becomes 5, and "normal" is checked as the last part.
        size_t from = 0;
        while (true) {
            const size_t plus = mix.find('+', from);
            const std::string skill =
                mix.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
            // The skills are only checked here and the mix is kept as text; the match code splits
            // it again. One bad skill refuses the whole list, and the message quotes the complete
            // mix it stands in.
            if (!ParseBotSkill(skill)) {
                error = "--mixes needs skills easy, normal or hard joined by '+' (or preset), got " +
                        text::ForLog(mix);
                return false;
            }
            if (plus == std::string::npos) break;
            from = plus + 1;
        }
        out.push_back(mix);
    }
    return true;
}

// Parsing and the usage text both read this table, so the help printed for a flag comes from the
// row that sets it. Defaults quoted in the help are plain text and must be changed together with
// those in LabOptions.
const FlagTable<LabOptions> kFlags = {
    {FlagSpec::Int("--matches", "N", 1, 100000, "matches per rule, map and bot mix (default 20)")
         .What("a count"),
     Into(&LabOptions::matches)},
    {FlagSpec::List("--rules", "NAME,NAME", ',', "game rules to play (default Deathmatch)"),
     Into(&LabOptions::rules)},
    {FlagSpec::List("--maps", "SCENE,SCENE", ',',
                    "maps (scenes) to play each rule on (default: the rule's own)"),
     Into(&LabOptions::maps)},
    {FlagSpec::List("--mixes", "MIX,MIX", ',',
                    "bot mixes: skills in turn joined by '+' (hard+normal), or preset\n(each preset's own; "
                    "the default)"),
     [](LabOptions& o, const FlagValue& v, std::string& error) {
         // The list is already split at commas when it arrives; ReadMixes handles the '+' inside
         // each item.
         return ReadMixes(v.items, o.mixes, error);
     }},
    {FlagSpec::Int("--bots", "N", 1, 100, "bots per match (default 16)").What("a count"),
     Into(&LabOptions::bots)},
    {FlagSpec::Int("--match-time", "SECONDS", 5, 3600, "game time of a match (default 120)").Unit("seconds"),
     Into(&LabOptions::matchTime)},
    {FlagSpec::Int("--seed", "N", 0, 1000000000,
                   "match i of every configuration plays seed N + i (default 1)"),
     Into(&LabOptions::seed)},
    {FlagSpec::Int("--jobs", "N", 1, 64, "matches played at once, one process each (default 4)")
         .What("a count"),
     Into(&LabOptions::jobs)},
    {FlagSpec::Text(
         "--set", "PATH=VALUE",
         "change an authored value in memory for the run (repeatable):\nWeapon.Shotgun.damage=30, "
         "Template.Pellet.DamageEntity.speed=40,\nScene.Gameplay.GameplayManager.killScore.maxValue=500")
         .Length(1, 4096),
     [](LabOptions& o, const FlagValue& v, std::string& error) {
         // Parsed into a local first, so a refused value leaves the list as it was. Each --set
         // appends, which keeps the command line's order, and the overrides are later applied in
         // that order.
         Override parsed;
         if (!ParseOverride(v.text, parsed, error)) {
             // The parser's message knows nothing of the flag, so its name is put in front.
             error = "--set " + error;
             return false;
         }
         o.overrides.push_back(std::move(parsed));
         return true;
     }},
    {FlagSpec::Switch("--compare",
                      "play a baseline without the --set values on the same seeds and\nsay which "
                      "differences exceed the noise"),
     Into(&LabOptions::compare)},
    {FlagSpec::Text("--out", "DIR", "folder of the CSV, the report and the plots (default balance-report)")
         .Length(1, 4096)
         .What("a folder"),
     Into(&LabOptions::out)},
    {FlagSpec::Float("--zone-time-scale", "SCALE", 0.01, 1,
                     "battle royale: multiply the zone's and the flight's seconds (default 1)"),
     Into(&LabOptions::zoneTimeScale)},
    {FlagSpec::Switch("--no-plots", "write the CSV and the report without PNG plots"),
     [](LabOptions& o, const FlagValue& v, std::string&) {
         // The flag is worded as a negative and the field as a positive, so the switch is stored
         // inverted.
         o.plots = !v.on;
         return true;
     }},
    {AssetsFolderFlag(), Into(&LabOptions::assetsFolder)},
    {FlagSpec::Help(), Into(&LabOptions::help)},
};

}  // namespace

// Returns false with `error` set when the line cannot be used. Parsing starts at 1 to skip the
// program's name.
bool ParseLabOptions(const std::vector<std::string>& args, LabOptions& options, std::string& error) {
    if (!kFlags.Parse(args, 1, options, error)) return false;
    // Help comes before the check below, so `--help --compare` still shows the usage and no
    // complaint.
    if (options.help) return true;
    // Without an override, the baseline and the changed run would be the same matches on the same
    // seeds, with nothing to compare.
    if (options.compare && options.overrides.empty()) {
        error = "--compare needs at least one --set to compare with";
        return false;
    }
    return true;
}

std::string LabUsage() {
    return "usage: arena-balance [options]\n"
           "Plays bot-only matches on fast mode, several processes at once, and writes a CSV and a\n"
           "report with plots of what happened.\n\n" +
           kFlags.Usage(kHelpColumn);
}

}  // namespace arena::lab
