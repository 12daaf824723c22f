#pragma once
// BanList: the addresses the admin console banned, each until a time (or for good), kept in a
// file of the server's data folder so that a restart keeps them. One line per ban:
// "<address> <until>", until in seconds since the epoch, 0 for good.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arena::server {

struct Ban {
    std::string address;  ///< an IPv4 address without port
    int64_t until = 0;    ///< seconds since the epoch; 0 = for good
};

class BanList {
public:
    static constexpr std::string_view FileName = "bans.txt";

    /// Reads `path` (a missing file is an empty list); a line it cannot read is logged and left
    /// out, the rest still count.
    void Load(std::filesystem::path path);
    /// Bans `address` for `seconds` from `now` (0 = for good), replacing an older ban of it;
    /// written at once. False when the file could not be written (the ban holds until the stop).
    bool Add(const std::string& address, int64_t seconds, int64_t now);
    /// False when there was no such ban.
    bool Remove(const std::string& address, int64_t now);
    /// `address` may be "ip:port" (a connection's); the port does not count.
    bool IsBanned(const std::string& address, int64_t now) const;
    /// The bans in force at `now`.
    std::vector<Ban> Active(int64_t now) const;

    /// A dotted IPv4 address.
    static bool IsAddress(const std::string& text);
    /// The address part of "ip:port".
    static std::string HostOf(const std::string& address);
    static int64_t Now();

private:
    bool Save(int64_t now);

    std::filesystem::path path;
    std::vector<Ban> bans;
};

}  // namespace arena::server
