#pragma once
// NetCallBudget: how many of one kind of command a client may have relayed. A bucket of calls
// that refills with time: a short burst passes at once, a steady stream faster than the rate runs
// it dry. The owner of the budget decides the numbers per call, from what the game allows.

namespace arena {

class NetCallBudget {
public:
    /// True, spending one call, when one may pass now; the bucket holds at most `burst` calls and
    /// gains `perSecond` a second. `now` in unscaled seconds.
    bool Take(float burst, float perSecond, double now);

private:
    float calls = -1;  ///< < 0 = full
    double at = 0;
};

}  // namespace arena
