#pragma once
// What the lab writes: the CSV of every match, a Markdown report by configuration (kill and
// damage shares by weapon with 95 % intervals, match length, time to kill, zone deaths, levels,
// pickups, power-ups, score spread, win share by skill; with --compare, the differences that
// exceed the noise) and gnuplot PNGs beside it.

#include <string>
#include <vector>

#include "apps/arena-balance/lab_record.h"

namespace arena::lab {

struct RunSummary {
    std::string command;  ///< the command line, for the report's head
    double wallSeconds = 0;
    int jobs = 0;
    std::vector<std::string> overrides;  ///< the --set values as given
};

/// Matches per minute of wall time over the run.
double MatchesPerMinute(const RunSummary& run, size_t matches);

/// The report's Markdown (the plots referred to by file name).
std::string ReportMarkdown(const std::vector<MatchRecord>& records, const RunSummary& run, bool plots);

/// Writes matches.csv, report.md and, with `plots`, the PNGs (gnuplot) into `folder`; false with
/// `error` set when a file cannot be written. A missing gnuplot is a note in the report.
bool WriteReport(const std::vector<MatchRecord>& records, const RunSummary& run, const std::string& folder,
                 bool plots, std::string& error);

}  // namespace arena::lab
