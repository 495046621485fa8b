// Counts the heap allocations the calling thread makes: the benchmarks that link this replace
// the global allocation functions. With OSTRELLE_BENCH_TRACE_ALLOCS set, TraceAllocations
// prints where each allocation of one call came from, as offsets for addr2line -f -C -e.
#pragma once

#include <functional>

namespace bench {

/// Runs `work` and returns how many allocations this thread made in it.
long long CountAllocations(const std::function<void()>& work);

/// When OSTRELLE_BENCH_TRACE_ALLOCS is set, runs `work` once more printing each allocation's
/// size and calling frames to stderr; otherwise does nothing.
void TraceAllocations(const std::function<void()>& work);

}  // namespace bench
