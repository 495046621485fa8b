#include "engine/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/application.h"

namespace engine {

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    for (int fd : fds_) ::close(fd);  // closing the last descriptor drops the flock
    fds_.clear();
}

bool InstanceLock::Acquire(const std::vector<std::filesystem::path>& folders, std::string& error) {
    std::vector<std::filesystem::path> seen;
    for (const auto& folder : folders) {
        std::error_code ec;
        auto canonical = std::filesystem::weakly_canonical(folder, ec);
        if (ec) canonical = folder;
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
        seen.push_back(canonical);
        std::string why;
        if (!Application::CreatePrivateDirectory(folder, &why)) {
            error = "cannot create " + folder.string() + " (" + why + ")";
            Release();
            return false;
        }
        const auto file = folder / kFileName;
        // No O_TRUNC: the holder's process id is only rewritten once the lock is ours.
        const int fd =
            ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            error = "cannot open " + file.string() + " (" + std::strerror(errno) + ")";
            Release();
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            char holder[32] = {};
            const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
            ::close(fd);
            Release();
            if (why != EWOULDBLOCK) {
                error = "cannot lock " + file.string() + " (" + std::strerror(why) + ")";
                return false;
            }
            std::string pid(holder, n > 0 ? size_t(n) : 0);
            pid.erase(
                std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }),
                pid.end());
            error = folder.string() + " is in use by another running ostrelle" +
                    (pid.empty() ? std::string() : " (process " + pid + ")") +
                    "; one program at a time may use a data or config folder";
            return false;
        }
        // The process id is only for the message of a second instance. It is written over
        // the last holder's and the file cut only where that one was longer: on ext4 a file
        // truncated to nothing and written again is flushed at once, which cost a start up to
        // several milliseconds on a busy disk.
        const std::string pid = std::to_string(::getpid()) + "\n";
        struct stat st {};
        if (::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size()) &&
            ::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(pid.size()))
            (void)::ftruncate(fd, static_cast<off_t>(pid.size()));
        fds_.push_back(fd);
    }
    return true;
}

}  // namespace engine
