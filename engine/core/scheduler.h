// Keeps the running routines in the order they started and resumes them at the points of
// the frame their waits name.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Scheduler {
public:
    ~Scheduler();

    /// Adopts a routine and runs its first step now. Returns an empty handle when the
    /// routine is empty.
    RoutineHandle Start(Routine routine, Behaviour* owner);
    /// Starts an already adopted state (used by co_await of a fresh routine).
    bool StartState(const std::shared_ptr<RoutineState>& state, Behaviour* owner);
    void Stop(const std::shared_ptr<RoutineState>& state);
    void StopAllOf(const Behaviour* owner);

    /// Resumes routines waiting for a frame, seconds, a condition or another routine.
    void ResumeFramePhase(long long frame, double time);
    /// Resumes routines waiting for the end of the frame.
    void ResumeEndOfFramePhase(long long frame);

    size_t activeCount() const;
    /// Destroys every routine (world shutdown).
    void Clear();

private:
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Collect();
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine
