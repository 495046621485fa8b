// A read-only pass over the scene tree, such as building the UI's meshes or finding what a
// finger touches. While one is open, what each object derives from its ancestors (its world
// matrix, its rect, whether it is active in the hierarchy, the canvas above a graphic) is
// computed once and reused, so a pass over a tree costs its size rather than its size times
// its depth.
//
// Inside a pass nothing may change the hierarchy, a transform or an active or enabled flag.
// A change made through a setter drops everything reused so far; a field written directly
// (a rect transform's anchors, say) is not seen, so code inside a pass must not write one.
#pragma once

#include <cstdint>

namespace engine {

class HierarchyPass {
public:
    /// Opens a pass (passes nest; the outermost one decides how long values are reused).
    HierarchyPass();
    ~HierarchyPass();
    HierarchyPass(const HierarchyPass&) = delete;
    HierarchyPass& operator=(const HierarchyPass&) = delete;

    /// Identifies the values of the open pass on this thread; 0 when none is open.
    static uint64_t stamp();
    /// Drops every value reused so far (a setter changed something inside the pass).
    static void Invalidate();
};

/// A value an object derives from its ancestors, kept while one pass lasts.
template <class T>
class PassCache {
public:
    PassCache() = default;
    // A copy belongs to another object, in another place in the tree: it starts empty.
    PassCache(const PassCache&) {}
    PassCache& operator=(const PassCache&) {
        stamp_ = 0;
        return *this;
    }

    /// The kept value, or `compute()` (kept when a pass is open).
    template <class F>
    T Get(F&& compute) const {
        const uint64_t pass = HierarchyPass::stamp();
        if (pass == 0) return compute();
        if (stamp_ == pass) return value_;
        T value = compute();
        // Computing may have changed something through a setter, ending what this pass keeps.
        if (HierarchyPass::stamp() == pass) {
            value_ = value;
            stamp_ = pass;
        }
        return value;
    }

    /// The value kept in the open pass, or null.
    const T* Find() const {
        const uint64_t pass = HierarchyPass::stamp();
        return pass != 0 && stamp_ == pass ? &value_ : nullptr;
    }

private:
    mutable uint64_t stamp_ = 0;
    mutable T value_{};
};

}  // namespace engine
