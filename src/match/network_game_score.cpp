/*
 * Offers plain write and read functions for one score row and for a row array, each passing
 * through the header's templates so that both directions share one layout.
 */
#include "src/match/network_game_score.h"

namespace arena {

const NetworkGameScore NetworkGameScore::Empty{};

namespace GeneratedNetworkCode {

void WriteNetworkGameScore(NetWriter& writer, const NetworkGameScore& row) {
    NetStreamWrite(writer, row);
}

NetworkGameScore ReadNetworkGameScore(NetReader& reader) {
    NetworkGameScore row;
    (void)NetStreamRead(reader, row);
    return row;
}

void WriteNetworkGameScoreArray(NetWriter& writer, const std::vector<NetworkGameScore>& rows) {
    // The shared layout takes a non-const vector because reading fills it, hence the cast below.
    NetWriteStream s(writer);
    (void)SerializeNetworkGameScoreArray(s, const_cast<std::vector<NetworkGameScore>&>(rows));
}

std::vector<NetworkGameScore> ReadNetworkGameScoreArray(NetReader& reader) {
    std::vector<NetworkGameScore> rows;
    NetReadStream s(reader);
    (void)SerializeNetworkGameScoreArray(s, rows);
    return rows;
}

}  // namespace GeneratedNetworkCode
}  // namespace arena
