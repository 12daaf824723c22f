/*
 * Keeps a queue of poses whose times strictly increase from front to back, which Add and Snap
 * uphold and Sample relies on for its search and its division. Add appends at the back, Snap
 * replaces the front, and DropBefore trims what sampling has passed.
 */
#include "engine/net/net_pose_buffer.h"

#include <algorithm>

namespace arena {

bool NetPoseBuffer::Add(const NetPose& pose, double gapSeconds) {
    if (!poses.empty() && pose.time <= poses.back().time) return false;
    // With gapSeconds 0.1, a pose at 3.0 after one at 1.0 puts a copy of the old one at 2.9:
    // sampling rests until 2.9, then moves. Past twice the gap, the copy's time falls after the
    // old pose, so the order holds.
    if (!poses.empty() && gapSeconds > 0 && pose.time - poses.back().time > 2 * gapSeconds) {
        NetPose rest = poses.back();
        rest.time = pose.time - gapSeconds;
        rest.velocity = {};
        poses.push_back(rest);
    }
    poses.push_back(pose);
    while (poses.size() > Capacity) poses.pop_front();
    return true;
}

void NetPoseBuffer::Snap(const NetPose& pose) {
    while (!poses.empty() && poses.front().time <= pose.time) poses.pop_front();
    poses.push_front(pose);
}

NetPose NetPoseBuffer::Sample(double time, double maxExtrapolation) const {
    if (poses.empty()) return {};
    if (time <= poses.front().time) return poses.front();
    const NetPose& newest = poses.back();
    if (time >= newest.time) {
        NetPose ahead = newest;
        const double run = std::min(time - newest.time, std::max(maxExtrapolation, 0.0));
        ahead.position = newest.position + newest.velocity * static_cast<float>(run);
        ahead.time = time;
        return ahead;
    }
    // The first pose after `time`; the one before it exists since time > front.
    const auto after = std::upper_bound(poses.begin(), poses.end(), time,
                                        [](double t, const NetPose& p) { return t < p.time; });
    const NetPose& a = *(after - 1);
    const NetPose& b = *after;
    // For a at 2.0 and b at 2.1, time 2.025 gives s = 0.25.
    const float s = static_cast<float>((time - a.time) / (b.time - a.time));
    NetPose out;
    out.time = time;
    out.position = Vector3::Lerp(a.position, b.position, s);
    out.rotation = Quaternion::Slerp(a.rotation, b.rotation, s);
    out.velocity = b.velocity;
    return out;
}

// Keeps the last pose at or before `time`, the left end Sample interpolates from.
void NetPoseBuffer::DropBefore(double time) {
    while (poses.size() > 1 && poses[1].time <= time) poses.pop_front();
}

}  // namespace arena
