// State that code above the engine keeps in statics (callbacks, caches, the last banner), handed
// to the run: every reset given here runs when a run begins and again when it ends, after its
// world is gone, as the engine's own statics are put back. A process that starts the app again
// (the monkey, the fuzz target, tests) then never lets a later run meet an earlier one's state.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class RunOwnedState {
public:
    RunOwnedState() = delete;

    /// Gives the run the state `reset` puts back. A name given again keeps its first reset:
    /// registration may run once per run.
    static void Add(const std::string& name, std::function<void()> reset);
    /// Puts back every state given, in the order given.
    static void ResetAll();
    /// The names given, in order (for tests and the notes).
    static std::vector<std::string> Names();
};

}  // namespace engine
