/*
 * Runs coroutines across frames. Each started routine gets a heap record that owns its frame and
 * notes the innermost nested routine and what it waits for. Awaiting a wait object parks that
 * innermost routine in the record, and one of the two resume passes continues it once the time,
 * frame or condition is reached. Stopping only marks a record; Collect frees frames when no pass
 * is walking the list and no routine is executing. A promise needs its record before the coroutine
 * first reaches a wait, because the waits write through it unchecked.
 */
#include "engine/scene/timed_routine.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/scene/routine_runner.h"
#include "engine/scene/scene_component.h"

namespace arena {
namespace {

RoutineRecord* currentRecord = nullptr;
bool inEndOfFramePass = false;
// Waits of game time compare against accumulated frame times; allow for rounding.
constexpr double kTimeEpsilon = 1e-6;

RoutineRecord& RecordOf(TimedRoutine::Handle h) { return *h.promise().record; }

void Park(TimedRoutine::Handle h, RoutineWait wait) {
    RoutineRecord& r = RecordOf(h);
    r.wait = wait;
    r.leaf = h;
}

}  // namespace

std::coroutine_handle<> TimedRoutine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A nested routine that ended normally hands control straight to the one awaiting it, within
    // the same Resume. A stopped chain, or a root without a continuation, gets the noop handle,
    // which returns control to Resume.
    if (p.continuation && p.record && !p.record->stopped) {
        p.record->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

// The bare throw re-raises the exception in flight just to pick its log text. Marking the record
// stopped makes FinalAwaiter skip the continuation, so an exception in a nested routine ends the
// whole chain and the awaiting routine cannot catch it.
void TimedRoutine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("A routine stopped with an exception: {}", e.what());
    } catch (...) {
        Log::Error("A routine stopped with an unknown exception");
    }
    if (record) record->stopped = true;
}

// Hands the record down so that waits inside the nested routine park the same record, then starts
// that routine at once by returning its handle.
std::coroutine_handle<> TimedRoutine::await_suspend(Handle awaiting) noexcept {
    RoutineRecord* r = awaiting.promise().record;
    handle.promise().record = r;
    handle.promise().continuation = awaiting;
    if (r) r->leaf = handle;
    return handle;
}

void WaitSeconds::await_suspend(TimedRoutine::Handle h) const {
    if (seconds <= 0) {
        NextFrame{}.await_suspend(h);
        return;
    }
    Park(h, RoutineWait::GameTime);
    // Waiting 0.5 from time 2.0 gives 2.499999, so a frame whose summed time came out as 2.4999995
    // still wakes the routine instead of costing it one more frame.
    RecordOf(h).wakeAt = Time::TimeSinceStart() + seconds - kTimeEpsilon;
}

void WaitRealSeconds::await_suspend(TimedRoutine::Handle h) const {
    if (seconds <= 0) {
        NextFrame{}.await_suspend(h);
        return;
    }
    Park(h, RoutineWait::RealTime);
    RecordOf(h).wakeAt = Time::RealTimeSinceStartup() + seconds - kTimeEpsilon;
}

void NextFrame::await_suspend(TimedRoutine::Handle h) const {
    Park(h, RoutineWait::NextFrame);
    // Parked in frame 10, a routine is due from frame 11, so no pass in frame 10 resumes it again.
    RecordOf(h).notBeforeFrame = Time::FrameCount() + 1;
}

void EndOfFrame::await_suspend(TimedRoutine::Handle h) const {
    Park(h, RoutineWait::EndOfFrame);
    // Awaited from the end-of-frame slot itself: the end of the next frame.
    RecordOf(h).notBeforeFrame = Time::FrameCount() + (inEndOfFramePass ? 1 : 0);
}

// await_ready has already tested the condition in this frame, so the next test waits for the
// following one. ResumeFrameWaits calls the predicate from the record.
void WaitUntil::await_suspend(TimedRoutine::Handle h) {
    Park(h, RoutineWait::Until);
    RecordOf(h).condition = std::move(condition);
    RecordOf(h).notBeforeFrame = Time::FrameCount() + 1;
}

RoutineRunner::~RoutineRunner() { Clear(); }

RoutineRecord* RoutineRunner::Current() { return currentRecord; }

// Runs the routine up to its first wait before returning, so the handle may already name a
// finished one. An empty routine gives id 0 and leaves no record.
RoutineHandle RoutineRunner::Start(TimedRoutine routine, SceneComponent* owner) {
    if (!routine.Valid()) return {};
    auto rec = std::make_unique<RoutineRecord>();
    rec->id = nextId++;
    rec->owner = owner;
    if (owner) {
        rec->ownerLife = owner->Life();
        ++owner->routineRecords;
    }
    rec->root = routine.Release();
    rec->root.promise().record = rec.get();
    rec->leaf = rec->root;
    RoutineRecord& r = *rec;
    records.push_back(std::move(rec));
    RoutineHandle handle{r.id};
    // `records` may grow while the routine runs; `r` stays put (records are heap-allocated).
    Resume(r);
    Collect();
    return handle;
}

// Restores the previous record afterwards, because a running routine may start another, which
// nests a second Resume inside this one.
void RoutineRunner::Resume(RoutineRecord& r) {
    RoutineRecord* previous = currentRecord;
    currentRecord = &r;
    r.running = true;
    r.wait = RoutineWait::None;
    r.leaf.resume();
    r.running = false;
    currentRecord = previous;
    if (r.root.done()) r.finished = true;
    if (r.finished || r.stopped) anyDead = true;
}

void RoutineRunner::Stop(RoutineHandle handle) {
    for (auto& r : records) {
        if (r->id == handle.id) {
            r->stopped = true;
            anyDead = true;
            break;
        }
    }
    Collect();
}

// A null owner matches the routines started without one, and takes the full walk.
void RoutineRunner::StopAllOf(const SceneComponent* owner) {
    // Most destroyed components never started a routine: no walk over everyone else's.
    if (owner && owner->routineRecords == 0) return;
    bool any = false;
    for (auto& r : records) {
        if (r->owner == owner && !r->finished) {
            r->stopped = true;
            any = true;
        }
    }
    if (any) {
        anyDead = true;
        Collect();
    }
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    for (const auto& r : records)
        if (r->id == handle.id) return !r->finished && !r->stopped;
    return false;
}

size_t RoutineRunner::Count() const {
    return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                             [](const auto& r) { return !r->finished && !r->stopped; }));
}

// The list size is read anew on each step, so routines started by a resumed one are visited in
// this same pass. Raising `resuming` keeps Collect from removing records under the index.
void RoutineRunner::ResumeFrameWaits() {
    ++resuming;
    const int64_t frame = Time::FrameCount();
    for (size_t i = 0; i < records.size(); ++i) {
        RoutineRecord& r = *records[i];
        if (r.finished || r.stopped || r.running) continue;
        if (r.owner && r.ownerLife.expired()) {
            r.stopped = true;
            anyDead = true;
            continue;
        }
        bool due = false;
        switch (r.wait) {
            case RoutineWait::GameTime: due = Time::TimeSinceStart() >= r.wakeAt; break;
            case RoutineWait::RealTime: due = Time::RealTimeSinceStartup() >= r.wakeAt; break;
            case RoutineWait::NextFrame: due = frame >= r.notBeforeFrame; break;
            case RoutineWait::Until: due = frame >= r.notBeforeFrame && r.condition && r.condition(); break;
            default: break;
        }
        if (due) Resume(r);
    }
    --resuming;
    Collect();
}

void RoutineRunner::ResumeEndOfFrameWaits() {
    ++resuming;
    // EndOfFrame reads this flag: a wait begun during this pass in frame 10 is due in frame 11, so
    // a routine started here and appended to the list is not resumed again by the same walk.
    inEndOfFramePass = true;
    const int64_t frame = Time::FrameCount();
    for (size_t i = 0; i < records.size(); ++i) {
        RoutineRecord& r = *records[i];
        if (r.finished || r.stopped || r.running || r.wait != RoutineWait::EndOfFrame) continue;
        if (r.owner && r.ownerLife.expired()) {
            r.stopped = true;
            anyDead = true;
            continue;
        }
        if (frame >= r.notBeforeFrame) Resume(r);
    }
    inEndOfFramePass = false;
    --resuming;
    Collect();
}

void RoutineRunner::Collect() {
    // Frames are destroyed only when nothing is executing and no pass is walking the list.
    if (!anyDead || resuming > 0 || currentRecord != nullptr) return;
    anyDead = false;
    auto dead = std::stable_partition(records.begin(), records.end(),
                                      [](const auto& r) { return !(r->finished || r->stopped); });
    // Dead records leave the list before their frames are destroyed, so calls made by those
    // destructors find it consistent.
    std::vector<std::unique_ptr<RoutineRecord>> doomed;
    for (auto it = dead; it != records.end(); ++it) doomed.push_back(std::move(*it));
    records.erase(dead, records.end());
    for (auto& r : doomed)
        if (r->owner && !r->ownerLife.expired()) --r->owner->routineRecords;
    // Destroying a frame runs destructors of its locals, which may stop or start routines.
    for (auto& r : doomed) r->root.destroy();
}

void RoutineRunner::Clear() {
    for (auto& r : records) r->stopped = true;
    anyDead = true;
    int savedResuming = resuming;
    resuming = 0;
    RoutineRecord* savedCurrent = currentRecord;
    currentRecord = nullptr;
    Collect();
    resuming = savedResuming;
    currentRecord = savedCurrent;
}

}  // namespace arena
