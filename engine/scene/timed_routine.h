#pragma once
// TimedRoutine: a C++20 coroutine that runs across frames. A component starts it with
// StartRoutine; the world's routine runner owns its frame and resumes it when its wait is over.
//
//   TimedRoutine CharacterEntity::ReloadRoutine() {
//       co_await WaitSeconds(reloadDuration);   // game time
//       co_await EndOfFrame();
//   }
//
// Frames are destroyed only between resumptions, never while one runs, so a routine may stop
// itself or destroy its own object; it then ends at its next wait.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace arena {

class SceneComponent;
struct RoutineRecord;

struct RoutineHandle {
    uint64_t id = 0;  ///< 0: no routine
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class [[nodiscard]] TimedRoutine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        std::coroutine_handle<> continuation;  ///< the routine awaiting this one, if any

        TimedRoutine get_return_object() {
            return TimedRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedRoutine() = default;
    explicit TimedRoutine(Handle h) : handle(h) {}
    TimedRoutine(TimedRoutine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    TimedRoutine& operator=(TimedRoutine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    TimedRoutine(const TimedRoutine&) = delete;
    ~TimedRoutine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }

    /// `co_await OtherRoutine()`: runs the other routine to its end inside this one.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

    Handle Release() { return std::exchange(handle, {}); }

private:
    void Destroy() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

enum class RoutineWait { None, GameTime, RealTime, NextFrame, EndOfFrame, Until };

/// Awaitable: seconds of game (scaled) time. Zero or less waits for the next frame.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Awaitable: seconds of real time, unaffected by the time scale.
struct WaitRealSeconds {
    explicit WaitRealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the next frame's routine slot (after OnFrame).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes after this frame's late step and rendering.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the first routine slot where the condition holds (checked each frame).
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(TimedRoutine::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace arena
