#pragma once
// CharacterPoseCheck: the server's judgement of where a player's device puts its character, beyond
// the speed budget of its NetTransform. A pose is refused when the character's capsule would pass
// through static geometry on the way from its last pose (walls, floors, blocks), or when it leaves
// the ground higher than a jump carries it as time goes on: the highest it may be is where a jump
// from the last pose on the ground (or from where the server put it) would be by now, with slack
// for the timing of packets. Falls, jumps, ledges, ramps and the spawner drop keep to that; flying
// up and hanging in the air do not. A device put back in the air falls from there. A body without
// gravity (aboard the spawner) is carried by the game and not held to the jump.

#include "engine/base/vector.h"

namespace arena {

class CharacterEntity;

class CharacterPoseCheck {
public:
    /// Metres above the feet where the sweep's capsule begins: steps, ramps and the floor the
    /// character stands on lie below it, and so does the ground a landing from the spawner sinks
    /// into for a physics step (0.6 at 30 m/s) before it is pushed back out.
    static constexpr float kStepHeight = 0.8f;
    /// Share of the character's radius the sweep keeps: a path cut between two poses around a
    /// corner grazes what the capsule went round, it does not pass through it.
    static constexpr float kSweepRadiusShare = 0.5f;
    /// Metres of ground clearance below which a pose stands on the ground.
    static constexpr float kGroundClearance = 0.5f;
    /// Seconds a body may hang at its highest beyond the physics: late packets make a pose look
    /// later than it was sent.
    static constexpr float kAirSlackSeconds = 0.4f;
    /// Metres a pose may be above a jump's reach (rounding of poses, the ground clearance).
    static constexpr float kAirSlackHeight = 0.5f;

    /// Why `character`'s move from `from` (the server's pose) to `to` is refused, or null when it
    /// is taken (and then remembered as the character's last pose).
    const char* Refusal(CharacterEntity& character, Vector3 from, Vector3 to);
    /// Forgets the last pose: the next move is measured as from where the server put the character.
    void Reset() { hasTaken = false; }

    /// Metres above where it started a body under gravity `g` (m/s², > 0) that started up at
    /// `upSpeed` may be `seconds` later: its highest point, held for kAirSlackSeconds, plus
    /// `slackHeight`, then falling.
    static float Reach(float upSpeed, float g, double seconds, float slackHeight);

private:
    /// Where the character's way through the air is measured from.
    struct Start {
        float y = 0;
        double at = 0;      ///< unscaled seconds
        bool jumps = true;  ///< left the ground (a jump may start there); else put back at rest
    };
    void Remember(Vector3 to, bool onGround, double now);

    Vector3 taken;  ///< the last pose taken
    bool hasTaken = false;
    /// The last pose on the ground, where the server put the character, or, once a pose below the
    /// server's was refused in the air, where the device was put back (it falls from there).
    Start start;
};

}  // namespace arena
