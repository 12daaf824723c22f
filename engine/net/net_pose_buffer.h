#pragma once
// NetPoseBuffer: the recent poses of a remote object by server time, and the pose to show at a
// given time: interpolated between the two around it, run on along the last velocity for a short
// while past the newest (a lost or late update), then held.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"

#include <cstddef>
#include <deque>

namespace arena {

struct NetPose {
    double time = 0;  ///< server seconds
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;  ///< metres per second, for running on past the newest pose
};

class NetPoseBuffer {
public:
    static constexpr size_t Capacity = 32;

    /// Adds a pose newer than every one held; an older or equal one is ignored (false). After a gap
    /// longer than `gapSeconds` the previous pose is repeated `gapSeconds` before this one, so an
    /// object that rested and then moved does not slide through its whole rest.
    bool Add(const NetPose& pose, double gapSeconds);
    /// A pose the object was put at (a teleport): every pose up to its time goes, so that nothing
    /// slides from before it; newer ones that arrived first stay.
    void Snap(const NetPose& pose);
    /// The pose to show at `time` (see the top); the default pose when empty.
    NetPose Sample(double time, double maxExtrapolation) const;
    /// Forgets poses no longer needed to sample `time` or later.
    void DropBefore(double time);
    void Clear() { poses.clear(); }
    bool Empty() const { return poses.empty(); }
    size_t Size() const { return poses.size(); }

private:
    std::deque<NetPose> poses;
};

}  // namespace arena
