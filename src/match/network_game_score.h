#pragma once
// One row of the score table, as the server sends it to clients.

#include <string>
#include <vector>

#include "engine/wire/net_id.h"
#include "engine/wire/net_stream.h"

namespace arena {

struct NetworkGameScore {
    NetId netId = EmptyNetId;  ///< the character's replicated id
    std::string playerName;
    int32_t score = 0;        ///< as shown (the dead may show 0)
    int32_t killCount = 0;
    int32_t assistCount = 0;
    int32_t dieCount = 0;

    /// The all-zero row; screens compare against it to find empty slots.
    static const NetworkGameScore Empty;

    friend bool operator==(const NetworkGameScore&, const NetworkGameScore&) = default;

    /// The row's one wire layout. Signed counters travel as the packed u32 of their bit pattern,
    /// so negatives survive.
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.Id(netId) && s.String(playerName) && s.Int32(score) && s.Int32(killCount) &&
               s.Int32(assistCount) && s.Int32(dieCount);
    }
};

/// Most rows one score array can carry (its count is a u16).
inline constexpr size_t kMaxScoreRows = 65535;

// Encoders of the game's records that travel inside messages and state blocks.
namespace GeneratedNetworkCode {

void WriteNetworkGameScore(NetWriter& writer, const NetworkGameScore& row);
NetworkGameScore ReadNetworkGameScore(NetReader& reader);

/// u16 count, then the rows; rows beyond kMaxScoreRows are not sent.
void WriteNetworkGameScoreArray(NetWriter& writer, const std::vector<NetworkGameScore>& rows);
/// Exactly `count` rows (empty for 0); stops early with the reader in error on truncation.
std::vector<NetworkGameScore> ReadNetworkGameScoreArray(NetReader& reader);

/// The array's one layout: u16 count, then the rows. A row takes at least six bytes, so a count
/// larger than the body allows fails before anything is reserved.
template <NetStream Stream>
bool SerializeNetworkGameScoreArray(Stream& s, std::vector<NetworkGameScore>& rows) {
    return s.Array(rows, kMaxScoreRows, 6,
                   [](Stream& rowStream, NetworkGameScore& row) { return row.Serialize(rowStream); });
}

}  // namespace GeneratedNetworkCode

}  // namespace arena
