#include "src/match/network_discovery_data.h"

#include "engine/reflect/json_record.h"

namespace arena {

ARENA_REGISTER(NetworkDiscoveryData)

std::string NetworkDiscoveryData::ToBroadcastText() const {
    // ToJson's own dump throws on bytes that are not UTF-8; a broadcast must never take the host down.
    Json j = Json::object();
    WriteFields(StaticType(), this, j);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool NetworkDiscoveryData::FromBroadcastText(std::string_view text, NetworkDiscoveryData& out) {
    return FromJson(text, out);
}

}  // namespace arena
