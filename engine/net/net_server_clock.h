#pragma once
// NetServerClock: a client's estimate of the server's clock, from the time stamps the server puts
// on transform updates. Remote objects are shown a short delay behind it.

#include <cstdint>

namespace arena {

class NetServerClock {
public:
    /// The server's unscaled time as the millisecond stamp it sends (wraps after about 49 days).
    static uint32_t Stamp(double serverSeconds);

    /// A stamp received at local unscaled time `now`.
    void Observe(uint32_t stampMs, double now);
    /// The stamp in seconds on this clock's (unwrapped) scale.
    double Unwrap(uint32_t stampMs) const;
    /// The server's time at local time `now`; `now` until a stamp arrived.
    double Estimate(double now) const { return now + offset; }
    bool Started() const { return started; }

private:
    bool started = false;
    uint32_t lastStamp = 0;
    double lastSeconds = 0;
    double offset = 0;  ///< server time minus local time, smoothed over arrivals
};

}  // namespace arena
