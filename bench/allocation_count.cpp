/*
 * Replaces the global new and delete with malloc and free, and hooks counting and tracing into
 * new. Each thread has its own flags and counter, so work done on other threads while a call is
 * measured stays out of its result.
 */
#include "bench/allocation_count.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local bool tTracing = false;
thread_local long long tAllocations = 0;

// The calling frames of one allocation, as offsets into their objects.
void TraceAllocation(std::size_t size) {
    tTracing = false;  // backtrace may allocate once
    void* frames[10];
    const int n = backtrace(frames, 10);
    std::fprintf(stderr, "alloc %zu:", size);
    // Without inlining, frames 0 and 1 are this function and operator new, so printing starts at
    // the code that asked for the memory.
    for (int i = 2; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_fbase && info.dli_fname) {
            const char* slash = std::strrchr(info.dli_fname, '/');
            std::fprintf(stderr, " %s+%#lx", slash ? slash + 1 : info.dli_fname,
                         static_cast<unsigned long>(static_cast<char*>(frames[i]) -
                                                    static_cast<char*>(info.dli_fbase)));
        }
    }
    std::fputc('\n', stderr);
    tTracing = true;
}
}  // namespace

namespace bench {

long long CountAllocations(const std::function<void()>& work) {
    tAllocations = 0;
    tCounting = true;
    work();
    tCounting = false;
    return tAllocations;
}

void TraceAllocations(const std::function<void()>& work) {
    if (!std::getenv("OSTRELLE_BENCH_TRACE_ALLOCS")) return;
    tTracing = true;
    work();
    tTracing = false;
}

}  // namespace bench

void* operator new(std::size_t size) {
    if (tCounting) ++tAllocations;
    if (tTracing) TraceAllocation(size);
    // malloc(0) may return null, which would pass for exhausted memory, so a zero size asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwarding counts an array allocation once, in the single-object form.
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
