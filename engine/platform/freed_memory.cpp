#include "engine/platform/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ under the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>

#include <system_error>
#include <thread>
#endif

namespace engine {

void FreedMemory::GiveBack() {
#if defined(__GLIBC__)
    // Every arena, the worker threads' included: their frames are freed there. A pad of 0 keeps
    // nothing spare at the top of the main heap.
    malloc_trim(0);
#endif
}

void FreedMemory::GiveBackInBackground() {
#if defined(__GLIBC__)
    // Left to end on its own: it touches nothing of the program's, and an exit may cut it short
    // harmlessly. Where no thread can be made now, the memory simply stays with the heap.
    try {
        std::thread(GiveBack).detach();
    } catch (const std::system_error&) {
    }
#endif
}

}  // namespace engine
