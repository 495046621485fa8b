/*
 * Keeps one process-wide list of named reset callbacks and runs them in the order they were added.
 * A single mutex guards the list while it is read or changed, but is not held while callbacks run.
 */
#include "engine/core/run_owned_state.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct Entry {
    std::string name;
    std::function<void()> reset;
};

struct Registered {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Registered& Entries() {
    static Registered registered;
    return registered;
}

}  // namespace

void RunOwnedState::Add(const std::string& name, std::function<void()> reset) {
    Registered& r = Entries();
    std::lock_guard lock(r.mutex);
    const bool known = std::any_of(r.entries.begin(), r.entries.end(),
                                   [&](const Entry& e) { return e.name == name; });
    // A known name or an empty function is dropped here, so ResetAll can call each entry without
    // checking it.
    if (!known && reset) r.entries.push_back({name, std::move(reset)});
}

void RunOwnedState::ResetAll() {
    std::vector<Entry> entries;
    {
        // Called on a copy, unlocked: a reset may give the run state of its own.
        Registered& r = Entries();
        std::lock_guard lock(r.mutex);
        entries = r.entries;
    }
    // A callback added by one of these resets goes into the shared list, not this copy, so it
    // first runs at the next ResetAll.
    for (const Entry& e : entries) e.reset();
}

std::vector<std::string> RunOwnedState::Names() {
    Registered& r = Entries();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const Entry& e : r.entries) names.push_back(e.name);
    return names;
}

}  // namespace engine
