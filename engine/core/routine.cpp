/*
 * Settles who owns a coroutine frame and how one routine waits for another. A Routine destroys its
 * frame unless Release() has passed the handle to the shared RoutineState, which StartUnder()
 * gives to the current world's scheduler. Awaiting an unstarted routine starts it under the
 * awaiting routine's owner, then records it as what the parent waits for.
 */
#include "engine/core/routine.h"

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::shared_ptr<RoutineState> Routine::Release() {
    if (!handle_) return nullptr;
    auto state = handle_.promise().state;
    state->handle = handle_;
    handle_ = nullptr;
    return state;
}

namespace detail {
long long CurrentFrame() {
    return Time::frameCount();
}
double CurrentTime() {
    return Time::timeAsDouble();
}

bool StartUnder(const std::shared_ptr<RoutineState>& state, Behaviour* owner) {
    World* world = World::Current();
    if (!world) {
        LogError("StartRoutine(): no world is running");
        return false;
    }
    return world->scheduler().StartState(state, owner);
}

bool RoutineAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto& parent = *h.promise().state;
    if (adopt) {
        adopt = false;
        // Returning false resumes the parent at once; suspending it for a child that did not start
        // or has already ended would leave it waiting for nothing.
        if (!StartUnder(child, parent.owner.Get())) return false;
        if (child->done || child->stopRequested) return false;  // ended in its first step
    }
    parent.wait = WaitKind::Routine;
    parent.waitFrame = CurrentFrame();
    parent.awaited = child;
    return true;
}
}  // namespace detail

}  // namespace engine
