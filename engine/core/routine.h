// Routines: C++20 coroutines resumed by the world once per frame, after a number of seconds,
// at the end of a frame, when a condition holds, or when an awaited operation or routine ends.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/ref.h"

namespace engine {

class Behaviour;

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Routine };

/// Shared state of one running routine; owned by the scheduler and by handles.
struct RoutineState {
    std::coroutine_handle<> handle;
    Ref<Behaviour> owner;
    WaitKind wait = WaitKind::None;
    long long waitFrame = 0;  // frame in which the wait began
    double resumeTime = 0;    // for Seconds
    std::function<bool()> until;
    std::shared_ptr<RoutineState> awaited;
    std::exception_ptr error;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    std::string label;  // for log lines: owner type and object
};

/// The coroutine type of routines. A Routine does nothing until StartRoutine (or co_await)
/// adopts it.
class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    std::shared_ptr<RoutineState> Release();

    /// co_await routine: starts it under the awaiting routine's owner and waits for its end.
    auto operator co_await() &&;

private:
    std::coroutine_handle<promise_type> handle_;
};

/// Observes a started routine: whether it has ended; can be awaited or stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool done() const { return !state_ || state_->done || state_->stopRequested; }
    explicit operator bool() const { return static_cast<bool>(state_); }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    auto operator co_await() const;

private:
    std::shared_ptr<RoutineState> state_;
};

namespace detail {
long long CurrentFrame();
double CurrentTime();
/// Starts `state` under `owner` (runs its first step); returns false when it could not start.
bool StartUnder(const std::shared_ptr<RoutineState>& state, Behaviour* owner);
}  // namespace detail

/// Resumes in the next frame, after the updates.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        auto& s = *h.promise().state;
        s.wait = WaitKind::NextFrame;
        s.waitFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

/// Resumes in the first frame whose time is at least `seconds` later.
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        auto& s = *h.promise().state;
        s.wait = WaitKind::Seconds;
        s.waitFrame = detail::CurrentFrame();
        s.resumeTime = detail::CurrentTime() + seconds;
    }
    void await_resume() const noexcept {}
};

/// Resumes after the frame has been drawn (screen capture reads the finished frame here).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        auto& s = *h.promise().state;
        s.wait = WaitKind::EndOfFrame;
        s.waitFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

/// Resumes in the first later frame in which `predicate` holds (checked after the updates).
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        auto& s = *h.promise().state;
        s.wait = WaitKind::Until;
        s.waitFrame = detail::CurrentFrame();
        s.until = predicate;
    }
    void await_resume() const noexcept {}
};

/// Resumes in the first later frame in which `predicate` no longer holds.
inline WaitUntil WaitWhile(std::function<bool()> p) {
    return WaitUntil([p = std::move(p)] { return !p(); });
}

namespace detail {
struct RoutineAwaiter {
    std::shared_ptr<RoutineState> child;
    bool adopt;  // true: the child has not been started yet
    bool await_ready() const noexcept {
        return !child || (!adopt && (child->done || child->stopRequested));
    }
    bool await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};
}  // namespace detail

inline auto Routine::operator co_await() && {
    return detail::RoutineAwaiter{Release(), true};
}
inline auto RoutineHandle::operator co_await() const {
    return detail::RoutineAwaiter{state_, false};
}

}  // namespace engine
