/*
 * Runs a server, a faulty UDP proxy in front of it and a number of fighters, then checks that
 * their printed results agree. The order of starts matters: StartServer learns the port that
 * StartProxy forwards to, and StartFighter connects to the proxy's port. `fighters` and `names`
 * grow together and are read by the same index. Checks return their findings as a list of texts,
 * empty when all is well, and leave the reporting to the test.
 */
#include "tests/integration/fault_rig.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

// Empty parts in the middle are kept, but one after a final separator is not: "a,,b" gives three
// parts, "a,b," two and an empty text none.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The faults are the same for each caller and only the seed varies; a loss of 0.05 is one datagram
// in twenty on average.
tools::FaultSettings BadLink(uint64_t seed) {
    tools::FaultSettings s;
    s.loss = 0.05;
    s.delayMs = 60;
    s.jitterMs = 20;
    s.duplicate = 0.01;
    s.reorder = 0.02;
    s.seed = seed;
    return s;
}

// Looks only at lines already read, so the caller waits for the end of the match first. Ranks 1,
// 2, 2 give one problem, "place 2 given more than once"; a gap such as 1, 3 gives none.
std::vector<std::string> CheckPlaces(const ChildProcess& server, const std::vector<std::string>& names,
                                     std::string* shown) {
    std::vector<std::string> problems;
    std::map<std::string, int> placeOf;
    std::multiset<int> places;
    for (const std::string& line : server.Lines()) {
        if (line.rfind("event=rank ", 0) != 0) continue;
        const int place = std::atoi(ChildProcess::Field(line, "rank").c_str());
        places.insert(place);
        placeOf[ChildProcess::Field(line, "name")] = place;
    }
    if (places.count(1) != 1) problems.push_back(std::to_string(places.count(1)) + " winners (rank 1)");
    // upper_bound jumps to the next different place, so a place shared by three is reported once.
    for (auto at = places.begin(); at != places.end(); at = places.upper_bound(*at))
        if (places.count(*at) > 1) problems.push_back("place " + std::to_string(*at) + " given more than once");
    for (const std::string& name : names) {
        const auto found = placeOf.find(name);
        if (found == placeOf.end()) problems.push_back(name + " was given no place");
        // Adds " alice=1 bob=-" when alice came first and bob has no place.
        if (shown)
            *shown += " " + name + "=" + (found == placeOf.end() ? std::string("-") : std::to_string(found->second));
    }
    return problems;
}

FaultRig::~FaultRig() {
    StopProxy();
    // Asked to stop first, so the fighters remove their throwaway stores; what is left is killed.
    for (const auto& f : fighters)
        if (!f->WaitExit(0)) kill(f->Pid(), SIGTERM);
    // All fighters are signalled before the first wait, so they shut down side by side. One that
    // outlasts its five seconds is killed by ChildProcess's destructor.
    for (const auto& f : fighters) (void)f->WaitExit(5);
}

ChildProcess* FaultRig::StartServer(const std::vector<std::string>& extra) {
    // Port 0 lets the system pick a free port, so rigs can run side by side; the real one is read
    // from the server_started line below.
    std::vector<std::string> args{"-gameServerPort", "0",
                                  "--assets",        (SourceDir() / "assets").string(),
                                  "--data-dir",      (dir / "server").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    server = std::make_unique<ChildProcess>(BinaryDir() / "apps" / "arena-server" / "arena-server", args,
                                            dir / "server.err");
    const auto started = server->WaitFor("server_started", {}, 30);
    if (!started) return nullptr;  // the server stays for Logs()
    serverPort = ChildProcess::Field(*started, "port");
    return server.get();
}

bool FaultRig::StartProxy(const tools::FaultSettings& faults) {
    tools::ProxySettings s;
    // std::stoi throws on an empty text, so StartServer must have succeeded before this.
    s.upstreamPort = static_cast<uint16_t>(std::stoi(serverPort));
    s.faults = faults;
    std::string error;
    proxy = tools::UdpFaultProxy::Open(s, error);
    if (!proxy) {
        std::cerr << "fault proxy: " << error << "\n";
        return false;
    }
    proxy->Start();
    return true;
}

// Needs an open proxy, whose port it connects to. The returned reference outlasts later starts,
// because the vector holds pointers and its growth does not move the processes.
ChildProcess& FaultRig::StartFighter(const std::string& name, int seed, double seconds,
                                     const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args{"--connect",   "127.0.0.1:" + std::to_string(proxy->Port()),
                                  "--name",      name,
                                  "--behaviour", "fight",
                                  "--seed",      std::to_string(seed),
                                  "--duration",  std::to_string(seconds),
                                  "--assets",    (SourceDir() / "assets").string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // A second run under the same name keeps the first one's stderr.
    const size_t runs = static_cast<size_t>(std::count(names.begin(), names.end(), name));
    // ChildProcess truncates its stderr file on start, so a second "carol" writes to carol.2.err
    // and leaves carol.err alone.
    const std::string err = runs == 0 ? name + ".err" : name + "." + std::to_string(runs + 1) + ".err";
    fighters.push_back(std::make_unique<ChildProcess>(
        BinaryDir() / "apps" / "arena-headless" / "arena-headless", args, dir / err));
    names.push_back(name);
    return *fighters.back();
}

// SIGKILL gives the fighter no chance to remove its temporary store, so the folder is found
// through its log and removed here, after the process has ended. CompareFinalTables passes over
// the fighters noted in `killed`.
void FaultRig::KillFighter(ChildProcess& fighter) {
    killed.push_back(&fighter);
    kill(fighter.Pid(), SIGKILL);
    (void)fighter.WaitExit(5);
    // The store's first log line names the folder: ".../arena-headless-XXXXXX/prefs.sqlite".
    const std::string log = ReadFile(fighter.StderrFile());
    const size_t name = log.find("arena-headless-");
    const size_t start = log.rfind(' ', name);
    const size_t end = log.find("/prefs.sqlite", name);
    // One test after all three searches is enough, since searching from npos does no harm. A path
    // "/tmp/arena-headless-Ab12/prefs.sqlite" after a space gives the folder
    // "/tmp/arena-headless-Ab12".
    if (name == std::string::npos || start == std::string::npos || end == std::string::npos) return;
    const std::filesystem::path folder = log.substr(start + 1, end - start - 1);
    // The path comes from log text and remove_all deletes whole trees, so only a folder directly
    // under the temporary directory is accepted.
    if (folder.parent_path() == std::filesystem::temp_directory_path()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

tools::ProxyStats FaultRig::ProxyStats() const {
    return proxy ? proxy->Stats() : tools::ProxyStats{};
}

void FaultRig::StopProxy() {
    // The proxy object is kept, so ProxyStats can still be asked afterwards. The destructor calls
    // this again after a test has done so, so Stop has to bear a second call.
    if (proxy) proxy->Stop();
}

std::vector<std::string> FaultRig::CompareFinalTables(double waitSeconds, const FinalTableCheck& check,
                                                      std::vector<std::string>* leftOut) {
    std::vector<std::string> problems;
    // Without --print-scores the server's only table is the final one, printed with match_ended.
    const auto serverTable = server->WaitFor("scores", {}, waitSeconds);
    if (!serverTable) return {"the server printed no final table"};
    // Server rows end with the level, which the fighters' tables do not carry.
    std::vector<std::string> expected;
    std::map<std::string, std::vector<std::string>> byName;
    std::map<std::string, size_t> placeOf;
    const std::string rows = ChildProcess::Field(*serverTable, "rows");
    // A lone "-" stands for a table without rows, on the server's side and on the fighters'.
    for (const std::string& row : rows == "-" ? std::vector<std::string>{} : Split(rows, ',')) {
        const std::vector<std::string> f = Split(row, ':');
        if (f.size() != 7) return {"a server row that does not read: " + row};
        // "7:alice:120:3:1:2:5" becomes "7:alice:120:3:1:2"; the level stays in `byName` for the
        // check of the fighter's own counters.
        expected.push_back(f[0] + ":" + f[1] + ":" + f[2] + ":" + f[3] + ":" + f[4] + ":" + f[5]);
        byName[f[1]] = f;
        // The size is taken after the push, so the first row has place 1.
        placeOf.emplace(f[1], expected.size());
    }
    std::string expectedRows;
    for (const std::string& r : expected) expectedRows += (expectedRows.empty() ? "" : ",") + r;
    if (expectedRows.empty()) expectedRows = "-";

    for (size_t i = 0; i < fighters.size(); ++i) {
        ChildProcess& fighter = *fighters[i];
        const std::string& name = names[i];
        // Compared by address and not by name, so a fighter started again under a killed one's
        // name is still checked.
        if (std::find(killed.begin(), killed.end(), &fighter) != killed.end()) continue;
        const auto ended = fighter.WaitFor("match_ended", {}, waitSeconds);
        const auto table = fighter.WaitFor("final_scores", {}, 2);
        const bool hadCharacter = fighter.Has("joined");
        // With `leaveOutGone`, a fighter that never joined, or was disconnected without seeing the
        // end, goes to `leftOut` and is no problem. One disconnected after the end is still
        // checked.
        if (check.leaveOutGone && (!hadCharacter || (!ended && fighter.Has("disconnected")))) {
            if (leftOut) leftOut->push_back(name);
            continue;
        }
        if (!ended || !table) {
            problems.push_back(name + " did not see the match end");
            continue;
        }
        // Compared as one text, so the order of the rows must agree as well as their values.
        if (ChildProcess::Field(*table, "rows") != expectedRows)
            problems.push_back(name + "'s final table " + ChildProcess::Field(*table, "rows") +
                               " is not the server's " + expectedRows);
        const auto row = byName.find(name);
        if (row == byName.end()) {
            problems.push_back(name + " is not on the server's final table");
            continue;
        }
        if (check.places && ChildProcess::Field(*ended, "rank") != std::to_string(placeOf[name]))
            problems.push_back(name + "'s own place " + ChildProcess::Field(*ended, "rank") +
                               " is not its place " + std::to_string(placeOf[name]) + " on the server's table");
        // netid:name:score:kills:assists:deaths:level against the fighter's own end line.
        const std::pair<const char*, size_t> fields[] = {
            {"score", 2}, {"kills", 3}, {"deaths", 5}, {"level", 6}};
        // Assists, at index 4, are compared only as part of the whole table above, while the level
        // is compared only here.
        for (const auto& [key, at] : fields)
            if (ChildProcess::Field(*ended, key) != row->second[at])
                problems.push_back(name + "'s own " + key + " " + ChildProcess::Field(*ended, key) +
                                   " is not the server's " + row->second[at]);
    }
    return problems;
}

// Shows the stdout lines read so far without reading more, so callers that want the latest call
// Pump first; stderr is read from its file at this moment.
std::string FaultRig::Logs() const {
    std::string out;
    auto add = [&](const std::string& label, const ChildProcess& p) {
        out += "---- " + label + " stdout\n";
        for (const std::string& line : p.Lines()) out += line + "\n";
        out += "---- " + label + " stderr\n" + ReadFile(p.StderrFile()) + "\n";
    };
    if (server) add("server", *server);
    for (size_t i = 0; i < fighters.size(); ++i) add(names[i], *fighters[i]);
    return out;
}

}  // namespace arena::testing
