/*
 * Writes and reads the join request field by field, with no tags or lengths of its own beyond
 * those of the strings.
 */
#include "src/combat/join_message.h"

namespace arena {

void JoinMessage::Serialize(NetWriter& w) const {
    w.WriteString(playerName);
    w.WriteString(selectHead);
    w.WriteString(selectCharacter);
    w.WriteString(selectWeapons);
    w.WritePackedUInt32(static_cast<uint32_t>(playerLevel));
    w.WritePackedUInt32(static_cast<uint32_t>(playerExp));
    w.WriteString(extra);
}

// Must read in exactly Serialize's order. Errors are checked once at the end, so after false the
// fields may be partly filled.
bool JoinMessage::Deserialize(NetReader& r) {
    playerName = r.ReadString();
    selectHead = r.ReadString();
    selectCharacter = r.ReadString();
    selectWeapons = r.ReadString();
    playerLevel = static_cast<int32_t>(r.ReadPackedUInt32());
    playerExp = static_cast<int32_t>(r.ReadPackedUInt32());
    extra = r.ReadString();
    return r.Ok();
}

}  // namespace arena
