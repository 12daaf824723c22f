/*
 * Writes and reads the fields in one shared order; Read sets the string limit before reading and
 * fills the fields as it goes, so they may have changed even when it fails.
 */
#include "engine/net/lan_broadcast_packet.h"

namespace arena {

void LanBroadcastPacket::Write(NetWriter& writer) const {
    writer.WriteUInt32(key);
    writer.WriteUInt16(version);
    writer.WriteUInt16(subVersion);
    writer.WriteString(data);
}

bool LanBroadcastPacket::Read(NetReader& reader) {
    reader.SetMaxStringLength(MaxDataLength);
    key = reader.ReadUInt32();
    version = reader.ReadUInt16();
    subVersion = reader.ReadUInt16();
    data = reader.ReadString();
    if (reader.Ok() && reader.Remaining() != 0) reader.Fail("bytes after the broadcast data");
    return reader.Ok();
}

}  // namespace arena
