#pragma once
// Keeps ENet initialised while any ENet transport exists (internal to engine/net).

namespace arena {

/// Holds one use of the ENet library: the first use initialises it, the last one frees it.
class EnetLibraryUse {
public:
    EnetLibraryUse();
    ~EnetLibraryUse();
    EnetLibraryUse(const EnetLibraryUse&) = delete;
    EnetLibraryUse& operator=(const EnetLibraryUse&) = delete;

    /// False when ENet could not be initialised (logged).
    bool Ok() const { return ok; }

private:
    bool ok = false;
};

}  // namespace arena
