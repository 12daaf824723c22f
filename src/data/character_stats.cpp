/*
 * Adds, subtracts and serialises the eleven-stat block one field at a time. The operators build a
 * fresh block, with the three integers going through the wrap helpers and the eight rates through
 * plain float arithmetic. The writer and the reader mirror each other call for call, since nothing
 * in the stream marks a field. A new stat therefore has to be added to Describe, to both
 * operators, and at the same place in the writer and the reader.
 */
#include "src/data/character_stats.h"

#include "engine/scene/ref_fields.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

namespace arena {

void CharacterStats::Describe(Fields<CharacterStats>& f) {
    f("addMaxHp", &CharacterStats::addMaxHp);
    f("addMaxArmor", &CharacterStats::addMaxArmor);
    f("addMoveSpeed", &CharacterStats::addMoveSpeed);
    f("addWeaponDamageRate", &CharacterStats::addWeaponDamageRate);
    f("addReduceDamageRate", &CharacterStats::addReduceDamageRate);
    f("addArmorReduceDamage", &CharacterStats::addArmorReduceDamage);
    f("addExpRate", &CharacterStats::addExpRate);
    f("addScoreRate", &CharacterStats::addScoreRate);
    f("addHpRecoveryRate", &CharacterStats::addHpRecoveryRate);
    f("addArmorRecoveryRate", &CharacterStats::addArmorRecoveryRate);
    f("addDamageRateLeechHp", &CharacterStats::addDamageRateLeechHp);
}

ARENA_REGISTER(CharacterStats)

namespace {
// Wrapping arithmetic without signed overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
    // Unsigned addition is defined modulo 2^32, so 2147483647 + 1 comes back as -2147483648, where
    // the signed sum would be undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    // The same modulo rule downwards: -2147483648 - 1 gives 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
}  // namespace

CharacterStats operator+(const CharacterStats& a, const CharacterStats& b) {
    CharacterStats r;
    r.addMaxHp = WrapAdd(a.addMaxHp, b.addMaxHp);
    r.addMaxArmor = WrapAdd(a.addMaxArmor, b.addMaxArmor);
    r.addMoveSpeed = WrapAdd(a.addMoveSpeed, b.addMoveSpeed);
    r.addWeaponDamageRate = a.addWeaponDamageRate + b.addWeaponDamageRate;
    r.addReduceDamageRate = a.addReduceDamageRate + b.addReduceDamageRate;
    r.addArmorReduceDamage = a.addArmorReduceDamage + b.addArmorReduceDamage;
    r.addExpRate = a.addExpRate + b.addExpRate;
    r.addScoreRate = a.addScoreRate + b.addScoreRate;
    r.addHpRecoveryRate = a.addHpRecoveryRate + b.addHpRecoveryRate;
    r.addArmorRecoveryRate = a.addArmorRecoveryRate + b.addArmorRecoveryRate;
    r.addDamageRateLeechHp = a.addDamageRateLeechHp + b.addDamageRateLeechHp;
    return r;
}

// Undoes operator+ exactly for the integers, even after a wrap; the float rates can be off by
// rounding, so (a + b) - b need not equal a under operator==.
CharacterStats operator-(const CharacterStats& a, const CharacterStats& b) {
    CharacterStats r;
    r.addMaxHp = WrapSub(a.addMaxHp, b.addMaxHp);
    r.addMaxArmor = WrapSub(a.addMaxArmor, b.addMaxArmor);
    r.addMoveSpeed = WrapSub(a.addMoveSpeed, b.addMoveSpeed);
    r.addWeaponDamageRate = a.addWeaponDamageRate - b.addWeaponDamageRate;
    r.addReduceDamageRate = a.addReduceDamageRate - b.addReduceDamageRate;
    r.addArmorReduceDamage = a.addArmorReduceDamage - b.addArmorReduceDamage;
    r.addExpRate = a.addExpRate - b.addExpRate;
    r.addScoreRate = a.addScoreRate - b.addScoreRate;
    r.addHpRecoveryRate = a.addHpRecoveryRate - b.addHpRecoveryRate;
    r.addArmorRecoveryRate = a.addArmorRecoveryRate - b.addArmorRecoveryRate;
    r.addDamageRateLeechHp = a.addDamageRateLeechHp - b.addDamageRateLeechHp;
    return r;
}

void WriteCharacterStats(NetWriter& writer, const CharacterStats& stats) {
    // The cast keeps the bit pattern, so -1 travels as 4294967295 and the reader's cast turns it
    // back into -1.
    writer.WritePackedUInt32(static_cast<uint32_t>(stats.addMaxHp));
    writer.WritePackedUInt32(static_cast<uint32_t>(stats.addMaxArmor));
    writer.WritePackedUInt32(static_cast<uint32_t>(stats.addMoveSpeed));
    writer.WriteFloat(stats.addWeaponDamageRate);
    writer.WriteFloat(stats.addReduceDamageRate);
    writer.WriteFloat(stats.addArmorReduceDamage);
    writer.WriteFloat(stats.addExpRate);
    writer.WriteFloat(stats.addScoreRate);
    writer.WriteFloat(stats.addHpRecoveryRate);
    writer.WriteFloat(stats.addArmorRecoveryRate);
    writer.WriteFloat(stats.addDamageRateLeechHp);
}

bool ReadCharacterStats(NetReader& reader, CharacterStats& out) {
    // Fields land in a local block first, so a stream that ends halfway cannot leave `out` with a
    // mix of new and old stats.
    CharacterStats s;
    s.addMaxHp = static_cast<int32_t>(reader.ReadPackedUInt32());
    s.addMaxArmor = static_cast<int32_t>(reader.ReadPackedUInt32());
    s.addMoveSpeed = static_cast<int32_t>(reader.ReadPackedUInt32());
    s.addWeaponDamageRate = reader.ReadFloat();
    s.addReduceDamageRate = reader.ReadFloat();
    s.addArmorReduceDamage = reader.ReadFloat();
    s.addExpRate = reader.ReadFloat();
    s.addScoreRate = reader.ReadFloat();
    s.addHpRecoveryRate = reader.ReadFloat();
    s.addArmorRecoveryRate = reader.ReadFloat();
    s.addDamageRateLeechHp = reader.ReadFloat();
    // One check after the last read covers the earlier ones, which relies on the reader staying
    // failed once a read has failed.
    if (!reader.Ok()) return false;
    out = s;
    return true;
}

}  // namespace arena
