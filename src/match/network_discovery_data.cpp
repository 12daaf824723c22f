/*
 * Turns a room record into JSON text and back through the reflection layer. The keys named in
 * Describe are the wire names, so renaming one changes what other devices must send and
 * understand.
 */
#include "src/match/network_discovery_data.h"

#include "engine/reflect/json_record.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void NetworkDiscoveryData::Describe(Fields<NetworkDiscoveryData>& f) {
    f("roomName", &NetworkDiscoveryData::roomName);
    f("playerName", &NetworkDiscoveryData::playerName);
    f("sceneName", &NetworkDiscoveryData::sceneName);
    f("networkAddress", &NetworkDiscoveryData::networkAddress);
    f("networkPort", &NetworkDiscoveryData::networkPort);
    f("numPlayers", &NetworkDiscoveryData::numPlayers);
    f("maxPlayers", &NetworkDiscoveryData::maxPlayers);
    f("needsPassword", &NetworkDiscoveryData::needsPassword);
}

ARENA_REGISTER(NetworkDiscoveryData)

std::string NetworkDiscoveryData::ToBroadcastText() const {
    // ToJson's own dump throws on bytes that are not UTF-8; a broadcast must never take the host down.
    Json j = Json::object();
    WriteFields(StaticType(), this, j);
    // WriteFields puts in every described field, so the key is taken out afterwards for an open
    // room, leaving seven.
    if (!needsPassword) j.erase("needsPassword");
    // An indent of -1 gives the compact form.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool NetworkDiscoveryData::FromBroadcastText(std::string_view text, NetworkDiscoveryData& out) {
    return FromJson(text, out);
}

}  // namespace arena
