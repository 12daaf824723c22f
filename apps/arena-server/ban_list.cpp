/*
 * Keeps the bans in a vector in memory and rewrites the whole file after a change. Load fills the
 * vector and sets the path, so it comes before changes that are meant to last. Lookups compare
 * only the host part of an address and test the end time against the caller's clock, so an expired
 * entry has no effect even while it is still stored.
 */
#include "apps/arena-server/ban_list.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/base/log.h"
#include "engine/base/log_text.h"

namespace arena::server {
namespace {

// The end is exclusive: a ban until 1060 holds at 1059 and is over at 1060.
bool InForce(const Ban& ban, int64_t now) {
    return ban.until == 0 || ban.until > now;
}

}  // namespace

void BanList::Load(std::filesystem::path file) {
    path = std::move(file);
    bans.clear();
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        Ban ban;
        if (line.empty()) continue;
        if (!(fields >> ban.address >> ban.until) || !BanList::IsAddress(ban.address) || ban.until < 0) {
            Log::Warning("[arena-server] {}:{}: not a ban ('{}'); left out", path.string(), number,
                         text::ForLog(line));
            continue;
        }
        bans.push_back(ban);
    }
}

bool BanList::Add(const std::string& address, int64_t seconds, int64_t now) {
    const std::string host = HostOf(address);
    std::erase_if(bans, [&](const Ban& b) { return b.address == host; });
    // With now 1000 and 60 seconds, until is 1060. The older entry went first, so the new end time
    // replaces it even when it is earlier.
    bans.push_back({host, seconds == 0 ? 0 : now + seconds});
    return Save(now);
}

bool BanList::Remove(const std::string& address, int64_t now) {
    const std::string host = HostOf(address);
    const size_t before = bans.size();
    std::erase_if(bans, [&](const Ban& b) { return b.address == host; });
    if (bans.size() == before) return false;
    Save(now);
    return true;
}

bool BanList::IsBanned(const std::string& address, int64_t now) const {
    const std::string host = HostOf(address);
    return std::any_of(bans.begin(), bans.end(),
                       [&](const Ban& b) { return b.address == host && InForce(b, now); });
}

std::vector<Ban> BanList::Active(int64_t now) const {
    std::vector<Ban> active;
    for (const Ban& b : bans)
        if (InForce(b, now)) active.push_back(b);
    return active;
}

bool BanList::IsAddress(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

std::string BanList::HostOf(const std::string& address) {
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

int64_t BanList::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool BanList::Save(int64_t now) {
    // Expired bans are dropped on the way; the file is replaced whole, never left half written.
    std::erase_if(bans, [now](const Ban& b) { return !InForce(b, now); });
    // Without a path the list lives in memory only, and that counts as success.
    if (path.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The new file lies beside the old one, so the rename stays within one file system and can
    // replace it in one step.
    const std::filesystem::path next = path.string() + ".new";
    {
        std::ofstream out(next, std::ios::trunc);
        for (const Ban& b : bans) out << b.address << ' ' << b.until << '\n';
        // Buffered output is pushed out here so that a write error shows in the check below,
        // before the old file is replaced.
        out.flush();
        if (!out) {
            Log::Error("[arena-server] cannot write the bans to {}", next.string());
            return false;
        }
    }
    std::filesystem::rename(next, path, ec);
    if (ec) Log::Error("[arena-server] cannot replace {}: {}", path.string(), ec.message());
    return !ec;
}

}  // namespace arena::server
