#include "src/match/network_game_score.h"

#include <algorithm>

namespace arena {

const NetworkGameScore NetworkGameScore::Empty{};

namespace GeneratedNetworkCode {

// Signed counters travel as the packed u32 of their bit pattern, so negatives survive.
void WriteNetworkGameScore(NetWriter& writer, const NetworkGameScore& row) {
    writer.WriteNetId(row.netId);
    writer.WriteString(row.playerName);
    writer.WritePackedUInt32(static_cast<uint32_t>(row.score));
    writer.WritePackedUInt32(static_cast<uint32_t>(row.killCount));
    writer.WritePackedUInt32(static_cast<uint32_t>(row.assistCount));
    writer.WritePackedUInt32(static_cast<uint32_t>(row.dieCount));
}

NetworkGameScore ReadNetworkGameScore(NetReader& reader) {
    NetworkGameScore row;
    row.netId = reader.ReadNetId();
    row.playerName = reader.ReadString();
    row.score = static_cast<int32_t>(reader.ReadPackedUInt32());
    row.killCount = static_cast<int32_t>(reader.ReadPackedUInt32());
    row.assistCount = static_cast<int32_t>(reader.ReadPackedUInt32());
    row.dieCount = static_cast<int32_t>(reader.ReadPackedUInt32());
    return row;
}

void WriteNetworkGameScoreArray(NetWriter& writer, const std::vector<NetworkGameScore>& rows) {
    size_t count = std::min(rows.size(), kMaxScoreRows);
    writer.WriteUInt16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) WriteNetworkGameScore(writer, rows[i]);
}

std::vector<NetworkGameScore> ReadNetworkGameScoreArray(NetReader& reader) {
    uint16_t count = reader.ReadUInt16();
    std::vector<NetworkGameScore> rows;
    // Each row takes at least six bytes: a count larger than the body allows is a bad message,
    // not a reason to reserve memory.
    if (!reader.Ok() || static_cast<size_t>(count) * 6 > reader.Remaining()) {
        if (reader.Ok() && count > 0) reader.Fail("score array longer than its message");
        return rows;
    }
    rows.reserve(count);
    for (uint16_t i = 0; i < count && reader.Ok(); ++i) rows.push_back(ReadNetworkGameScore(reader));
    return rows;
}

}  // namespace GeneratedNetworkCode
}  // namespace arena
