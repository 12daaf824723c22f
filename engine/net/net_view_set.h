#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arena {

/// The objects one client has: a bit per view slot, the small number NetManager gives each object
/// it spawns (taken back once the object goes, when no client's bit is set any more). Asked for
/// every pose and call to every client, so it is an index, not a lookup.
class NetViewSet {
public:
    static constexpr uint32_t NoSlot = UINT32_MAX;

    bool Has(uint32_t slot) const {
        const size_t word = slot / 64;
        return word < bits.size() && (bits[word] >> (slot % 64) & 1u) != 0;
    }
    void Add(uint32_t slot) {
        if (slot == NoSlot) return;
        if (slot / 64 >= bits.size()) bits.resize(slot / 64 + 1, 0);
        bits[slot / 64] |= uint64_t{1} << (slot % 64);
    }
    /// False when the client did not have it.
    bool Remove(uint32_t slot) {
        if (!Has(slot)) return false;
        bits[slot / 64] &= ~(uint64_t{1} << (slot % 64));
        return true;
    }
    void Clear() { std::fill(bits.begin(), bits.end(), 0); }

private:
    std::vector<uint64_t> bits;
};

}  // namespace arena
