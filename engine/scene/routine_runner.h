#pragma once
// Owns the frames of running routines and resumes them in the frame loop's routine slots.

#include <memory>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/timed_routine.h"

namespace arena {

class SceneObject;

struct RoutineRecord {
    uint64_t id = 0;
    SceneComponent* owner = nullptr;  ///< null for routines started outside components
    std::weak_ptr<LifeToken> ownerLife;
    TimedRoutine::Handle root;
    std::coroutine_handle<> leaf;  ///< innermost routine currently waiting
    RoutineWait wait = RoutineWait::None;
    double wakeAt = 0;              ///< game or real seconds, by `wait`
    int64_t notBeforeFrame = 0;     ///< next-frame waits resume from this frame on
    std::function<bool()> condition;
    bool running = false;
    bool finished = false;
    bool stopped = false;
};

class RoutineRunner {
public:
    RoutineRunner() = default;
    RoutineRunner(const RoutineRunner&) = delete;
    ~RoutineRunner();

    RoutineHandle Start(TimedRoutine routine, SceneComponent* owner);
    void Stop(RoutineHandle handle);
    void StopAllOf(const SceneComponent* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    /// The slot after OnFrame: time, next-frame and condition waits.
    void ResumeFrameWaits();
    /// The slot after rendering: end-of-frame waits.
    void ResumeEndOfFrameWaits();
    /// Destroys every frame (world reset).
    void Clear();

    /// The routine being resumed right now (awaitables read it), null between resumptions.
    static RoutineRecord* Current();

private:
    void Resume(RoutineRecord& r);
    void Collect();
    std::vector<std::unique_ptr<RoutineRecord>> records;
    uint64_t nextId = 1;
    int resuming = 0;
    bool anyDead = false;  ///< some record finished or was stopped since the last collection
};

}  // namespace arena
