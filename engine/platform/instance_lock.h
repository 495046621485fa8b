// One running program per data folder: two instances that both save the settings would each
// write back their own copy and lose the other's change. The lock is the kernel's (flock) on
// a file in each folder, held from start to exit: it goes with the process however it ends,
// so a lock file left by a killed run is simply taken over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class InstanceLock {
public:
    /// The lock file's name in each folder.
    static constexpr const char* kFileName = ".ostrelle.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// Locks every folder of `folders` (made when missing; one named twice is locked once).
    /// False with `error` naming the folder, and the holder's process id when known, when
    /// another running program holds one; the locks taken so far are released then.
    bool Acquire(const std::vector<std::filesystem::path>& folders, std::string& error);
    /// Releases every lock held.
    void Release();

private:
    std::vector<int> fds_;
};

}  // namespace engine
