#include "engine/core/hierarchy_pass.h"

namespace engine {
namespace {

// Per thread: scenes are parsed on workers while the main thread may be in a pass.
struct PassState {
    int open = 0;
    uint64_t stamp = 0;
    uint64_t last = 0;  // stamps are never reused, so a value kept in an old pass never matches
};

thread_local PassState t_pass;

}  // namespace

HierarchyPass::HierarchyPass() {
    if (t_pass.open++ == 0) t_pass.stamp = ++t_pass.last;
}

HierarchyPass::~HierarchyPass() {
    if (--t_pass.open == 0) t_pass.stamp = 0;
}

uint64_t HierarchyPass::stamp() {
    return t_pass.stamp;
}

void HierarchyPass::Invalidate() {
    if (t_pass.open > 0) t_pass.stamp = ++t_pass.last;
}

}  // namespace engine
