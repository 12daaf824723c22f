// arena-balance: the balance lab. Plays N bot-only matches per rule, map and bot mix on fast mode,
// several processes at once, each seeded, and writes what happened (kills and damage by weapon,
// time to kill, match length, zone deaths, levels, pickups, power-ups, score spread) as a CSV
// and a Markdown report with gnuplot PNGs. `--set` changes authored values in memory for the run;
// `--compare` plays a baseline beside the change on the same seeds. See --help.

#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "apps/arena-balance/lab_match.h"
#include "apps/arena-balance/lab_options.h"
#include "apps/arena-balance/lab_pool.h"
#include "apps/arena-balance/lab_report.h"
#include "engine/base/log_text.h"

using namespace arena;
using namespace arena::lab;

namespace {

std::vector<MatchJob> Jobs(const LabOptions& o) {
    std::vector<std::pair<std::string, bool>> variants;
    if (o.compare) variants.emplace_back("baseline", false);
    variants.emplace_back(o.overrides.empty() ? "baseline" : "change", !o.overrides.empty());
    const std::vector<std::string> maps = o.maps.empty() ? std::vector<std::string>{""} : o.maps;
    std::vector<MatchJob> jobs;
    for (const auto& [variant, overrides] : variants)
        for (const std::string& rule : o.rules)
            for (const std::string& map : maps)
                for (const std::string& mix : o.mixes)
                    for (int i = 0; i < o.matches; ++i)
                        jobs.push_back({jobs.size(), variant, rule, map, mix, o.bots, o.matchTime,
                                        o.seed + static_cast<uint32_t>(i), overrides});
    return jobs;
}

std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) line += (i > 0 ? " " : "") + std::string(argv[i]);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    LabOptions options;
    std::string error;
    if (!ParseLabOptions(args, options, error)) {
        std::cerr << "arena-balance: " << error << "\n" << LabUsage();
        return 2;
    }
    if (options.help) {
        std::cout << LabUsage();
        return 0;
    }
    const std::vector<MatchJob> jobs = Jobs(options);
    MatchSetup setup{options.assetsFolder, options.overrides, static_cast<float>(options.zoneTimeScale)};
    const auto start = std::chrono::steady_clock::now();
    const std::vector<MatchRecord> records =
        PlayAll(jobs, options.jobs, [&setup](const MatchJob& job) { return PlayMatch(job, setup); });
    RunSummary run;
    run.command = CommandLine(argc, argv);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.jobs = options.jobs;
    for (const Override& o : options.overrides) run.overrides.push_back(o.text);

    // A bad --set fails every match the same way: say it once, as the command line's error.
    size_t failed = 0;
    for (const MatchRecord& r : records) failed += r.error.empty() ? 0 : 1;
    if (failed == records.size() && !records.empty()) {
        std::cerr << "arena-balance: " << records.front().error << "\n";
        return 2;
    }
    if (!WriteReport(records, run, options.out, options.plots, error)) {
        std::cerr << "arena-balance: " << error << "\n";
        return 1;
    }
    std::cout << "arena-balance: " << records.size() << " matches (" << failed << " failed) in "
              << fmt::format("{:.1f}", run.wallSeconds) << " s on " << options.jobs
              << " processes: " << fmt::format("{:.0f}", MatchesPerMinute(run, records.size()))
              << " matches per minute; report in " << text::ForLog(options.out + "/report.md", 200) << "\n";
    return failed > 0 ? 1 : 0;
}
