/*
 * Runs coroutines step by step from a list kept in start order. Start runs the first step at once;
 * each step leaves a wait in the shared RoutineState, and the two phase methods test those waits
 * and call Resume when they are met. Routines may start or stop others while a phase walks the
 * list, so the walks go by index, hold their own shared_ptr, and leave removal to Collect at the
 * end.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

Scheduler::~Scheduler() {
    Clear();
}

RoutineHandle Scheduler::Start(Routine routine, Behaviour* owner) {
    if (!routine.valid()) return {};
    auto state = routine.Release();
    if (!StartState(state, owner)) return {};
    return RoutineHandle(state);
}

bool Scheduler::StartState(const std::shared_ptr<RoutineState>& state, Behaviour* owner) {
    state->owner = owner;
    if (owner) state->label = owner->typeName() + " on '" + owner->objectName() + "'";
    routines_.push_back(state);
    Resume(state);
    return true;
}

// A suspended routine is destroyed here. One that is running cannot have its frame destroyed under
// it, so it is only marked, and Resume finishes the job once the step returns.
void Scheduler::Stop(const std::shared_ptr<RoutineState>& state) {
    if (!state || state->done) return;
    state->stopRequested = true;
    if (!state->running && state->handle) {
        state->handle.destroy();
        state->handle = nullptr;
        state->done = true;
    }
}

void Scheduler::StopAllOf(const Behaviour* owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        // A copy, because destroying a coroutine runs the destructors of its locals, and the list
        // may grow meanwhile.
        auto s = routines_[i];
        if (!s->done && s->owner.Get() == owner) Stop(s);
    }
}

void Scheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    if (state->done || state->stopRequested || !state->handle) return;
    // The old wait is cleared first, since the step about to run records its next one in the same
    // fields.
    state->wait = WaitKind::None;
    state->until = nullptr;
    state->awaited.reset();
    state->running = true;
    // Resuming may start, stop or end other routines (and this one): `state` stays alive
    // through the shared_ptr the caller holds.
    state->handle.resume();
    state->running = false;
    // The exception ends only this routine; it is logged and goes no further.
    if (state->error) {
        try {
            std::rethrow_exception(state->error);
        } catch (const std::exception& e) {
            LogError("routine of " + state->label + " ended by an exception: " + e.what());
        } catch (...) {
            LogError("routine of " + state->label + " ended by an unknown exception");
        }
        state->error = nullptr;
        state->done = true;
    }
    if (state->stopRequested) state->done = true;
    if (state->done && state->handle) {
        state->handle.destroy();
        state->handle = nullptr;
    }
}

void Scheduler::ResumeFramePhase(long long frame, double time) {
    // Walk by index over the routines present now: routines started during this walk have
    // already run their first step and wait for a later frame.
    const size_t count = routines_.size();
    // The second bound covers a list that shrinks during the walk, as after Clear.
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (s->done || s->stopRequested) continue;
        if (!s->owner) {  // owner destroyed
            Stop(s);
            continue;
        }
        // A wait made in frame 5 is first tested in frame 6. Waits on another routine are exempt
        // and can end in the same frame as that routine.
        if (s->waitFrame >= frame && s->wait != WaitKind::Routine) continue;
        bool ready = false;
        switch (s->wait) {
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::Seconds:
                ready = time >= s->resumeTime;
                break;
            case WaitKind::Until: {
                try {
                    ready = !s->until || s->until();
                } catch (const std::exception& e) {
                    LogError("routine of " + s->label +
                             " ended: its wait condition threw: " + e.what());
                    Stop(s);
                    continue;
                }
                break;
            }
            case WaitKind::Routine:
                // A stopped routine counts as finished, so whoever awaits it is not left hanging.
                ready = !s->awaited || s->awaited->done || s->awaited->stopRequested;
                break;
            // End-of-frame waits stay unready here and are left to ResumeEndOfFramePhase.
            default:
                break;
        }
        if (ready) Resume(s);
    }
    Collect();
}

void Scheduler::ResumeEndOfFramePhase(long long frame) {
    (void)frame;
    const size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto s = routines_[i];
        // waitFrame is not compared, so a wait made earlier in this frame ends in this frame. A
        // routine that waits for the end of frame again is not revisited, as each index is visited
        // once.
        if (s->done || s->stopRequested || s->wait != WaitKind::EndOfFrame) continue;
        if (!s->owner) {
            Stop(s);
            continue;
        }
        Resume(s);
    }
    Collect();
}

// Keeps the order of the remaining routines.
void Scheduler::Collect() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const auto& s) { return s->done && !s->running; }),
                    routines_.end());
}

size_t Scheduler::activeCount() const {
    return std::count_if(routines_.begin(), routines_.end(),
                         [](const auto& s) { return !s->done; });
}

void Scheduler::Clear() {
    for (auto& s : routines_) {
        if (s->handle && !s->running) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        s->done = true;
    }
    routines_.clear();
}

}  // namespace engine
