#include "engine/platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace engine {
namespace {

// Name clashes at the temporary path (a stale file, a planted link) are skipped this often.
constexpr int kTempAttempts = 8;

// Its own generator, so temporary names never disturb the seeded engine::Random sequence.
std::string RandomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string s(8, 'x');
    for (char& c : s) c = alphabet[pick(gen)];
    return s;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& err) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         mode_t mode, std::string* error) {
    const auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + ": " + std::strerror(err);
        return false;
    };
    if (file.filename().empty()) return fail("no file name in " + file.string(), EINVAL);
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";

    std::filesystem::path temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = dir / ("." + file.filename().string() + ".tmp-" + RandomSuffix());
        // O_EXCL|O_NOFOLLOW: never write through a file or link that was already there.
        fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        err = errno;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) return fail("cannot create a temporary file in " + dir.string(), err);

    const auto abandon = [&](const std::string& what, int e) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return fail(what, e);
    };
    // The umask may have taken bits away or added none: set exactly what was asked.
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of " + temp.string(), errno);
    if (!WriteAll(fd, bytes, err)) return abandon("cannot write " + temp.string(), err);
    if (::fsync(fd) != 0) return abandon("cannot sync " + temp.string(), errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon("cannot close " + temp.string(), errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return abandon("cannot rename " + temp.string() + " to " + file.string(), errno);

    // The new name is in place; syncing the directory makes the rename itself survive a
    // crash. Failing that, the file is still complete under one of its two names.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace engine
