// Gives the memory the program has freed back to the system. The C library keeps freed blocks
// for later allocations, and a block freed below one still in use stays resident: once a screen
// is left, the holes its pictures, meshes and frames leave (tens of megabytes after the camera
// screen) would be kept for the rest of the run.
#pragma once

namespace engine {

class FreedMemory {
public:
    FreedMemory() = delete;

    /// Returns the free pages of every heap of the process to the system (a few milliseconds;
    /// call it when much has just been freed, not every frame). Does nothing where the C
    /// library offers no way.
    static void GiveBack();
    /// GiveBack on a thread of its own, so that the caller's frame does not wait for it.
    static void GiveBackInBackground();
};

}  // namespace engine
