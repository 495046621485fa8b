#include "engine/platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "engine/core/regular_file.h"
#include "engine/platform/stored_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Name clashes at the temporary path (a stale file, a planted link) are skipped this often.
constexpr int kTempAttempts = 8;
// Numbers tried past the highest kept copy before giving up (only clashes cost a try).
constexpr int kBackupAttempts = 64;

std::string Errno(int err) {
    return std::strerror(err);
}

// Its own generator, so temporary names never disturb the seeded engine::Random sequence.
std::string RandomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string s(8, 'x');
    for (char& c : s) c = alphabet[pick(gen)];
    return s;
}

fs::path DirectoryOf(const fs::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string TempPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

std::string BackupPrefix(const fs::path& file) {
    return file.filename().string() + ".corrupt-";
}

fs::path BackupPath(const fs::path& file, long number) {
    return DirectoryOf(file) / (BackupPrefix(file) + std::to_string(number));
}

// Writes all of `data`, resuming after short writes and interrupted calls.
bool WriteAll(int fd, std::string_view data, const AtomicFile::Hooks& hooks, int& err) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = hooks.write ? hooks.write(fd, data.data() + done, data.size() - done)
                                      : ::write(fd, data.data() + done, data.size() - done);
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

void SyncDirectory(const fs::path& dir) {
    // Makes a rename survive a crash; a failure here costs durability only, not consistency.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Renames `from` to `to` unless something is at `to` (then false with errno EEXIST).
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE  // a C library without renameat2 (the browser's) goes on below
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
    // A file system without the flag: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // EMLINK: the browser's in-memory file system has no hard links at all.
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK) return false;
    // Neither: the check and the rename are two steps, which only matters for two
    // processes creating the same file in the same instant.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// The number of a kept copy's name, or -1 when the name is no such copy.
long BackupNumber(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    long number = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 100000000) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

long NextBackupNumber(const fs::path& file) {
    const auto kept = AtomicFile::Backups(file);
    if (kept.empty()) return 1;
    return BackupNumber(kept.back().filename().string(), BackupPrefix(file)) + 1;
}

// Removes the oldest copies beyond the ones kept. A directory kept aside is never removed.
void Prune(const fs::path& file) {
    auto kept = AtomicFile::Backups(file);
    size_t count = kept.size();
    for (const auto& path : kept) {
        if (count <= static_cast<size_t>(AtomicFile::kKeptBackups)) break;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) --count;
    }
}

}  // namespace

AtomicFile::Result AtomicFile::Write(const fs::path& file, std::string_view data, Mode mode,
                                     const Hooks& hooks) {
    return Write(file, data, mode, 0600, hooks);
}

AtomicFile::Result AtomicFile::Write(const fs::path& file, std::string_view data, Mode mode,
                                     mode_t permissions, const Hooks& hooks) {
    Result result;
    fs::path temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = DirectoryOf(file) /
               (TempPrefix(file) + (hooks.tempSuffix ? hooks.tempSuffix() : RandomSuffix()));
        // O_EXCL|O_NOFOLLOW: never write through a file or link that was already there.
        fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        err = errno;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) {
        result.error = "cannot create a temporary file beside " + file.string() + ": " + Errno(err);
        return result;
    }
    const auto fail = [&](const std::string& step, int e) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        result.error = step + " failed for " + file.string() + ": " + Errno(e);
        return result;
    };
    // The umask may have taken bits away, or (umask 000) none: set exactly what was asked.
    if (::fchmod(fd, permissions) != 0) return fail("fchmod", errno);
    if (!WriteAll(fd, data, hooks, err)) return fail("write", err);
    if (::fsync(fd) != 0) return fail("fsync", errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("close", errno);

    if (mode == Mode::Replace) {
        if (::rename(temp.c_str(), file.c_str()) != 0) return fail("rename", errno);
    } else if (!RenameNoReplace(temp, file)) {
        if (errno != EEXIST) return fail("rename", errno);
        ::unlink(temp.c_str());
        result.outcome = Outcome::AlreadyExists;
        return result;
    }
    SyncDirectory(DirectoryOf(file));
    KeepStoredFiles();
    result.outcome = Outcome::Written;
    return result;
}

std::vector<fs::path> AtomicFile::RemoveStrayTemporaries(const fs::path& file) {
    std::vector<fs::path> removed;
    const auto dir = DirectoryOf(file);
    const std::string prefix = TempPrefix(file);
    // Temporary files of the copies kept aside too (".<file>.corrupt-N.tmp-...").
    const std::string backupPrefix = "." + BackupPrefix(file);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return removed;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const bool ours = name.rfind(prefix, 0) == 0 ||
                          (name.rfind(backupPrefix, 0) == 0 && name.find(".tmp-") != name.npos);
        if (!ours) continue;
        const auto path = dir / name;
        struct stat st {};
        // lstat: a link at a temporary name is removed itself, never what it points at.
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    ::closedir(d);
    return removed;
}

std::vector<fs::path> AtomicFile::Backups(const fs::path& file) {
    std::vector<std::pair<long, fs::path>> found;
    const auto dir = DirectoryOf(file);
    const std::string prefix = BackupPrefix(file);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    while (const dirent* e = ::readdir(d)) {
        const long number = BackupNumber(e->d_name, prefix);
        if (number >= 0) found.emplace_back(number, dir / e->d_name);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

std::optional<fs::path> AtomicFile::KeepAside(const fs::path& file, std::string& error) {
    long number = NextBackupNumber(file);
    for (int attempt = 0; attempt < kBackupAttempts; ++attempt, ++number) {
        const fs::path target = BackupPath(file, number);
        if (RenameNoReplace(file, target)) {
            SyncDirectory(DirectoryOf(file));
            KeepStoredFiles();
            Prune(file);
            return target;
        }
        if (errno != EEXIST) {
            error = "cannot rename it to " + target.string() + ": " + Errno(errno);
            return std::nullopt;
        }
    }
    error = "no free name for a copy beside it";
    return std::nullopt;
}

std::optional<fs::path> AtomicFile::CopyAside(const fs::path& file, std::string_view data,
                                              std::string& error) {
    const auto kept = Backups(file);
    if (!kept.empty()) {
        RegularFile newest = RegularFile::Open(kept.back());
        const auto text = newest.ReadAll(data.size());
        if (text && *text == data) return kept.back();
    }
    long number = NextBackupNumber(file);
    for (int attempt = 0; attempt < kBackupAttempts; ++attempt, ++number) {
        const fs::path target = BackupPath(file, number);
        const Result written = Write(target, data, Mode::CreateNew);
        if (written.written()) {
            Prune(file);
            return target;
        }
        if (written.outcome == Outcome::Failed) {
            error = written.error;
            return std::nullopt;
        }
    }
    error = "no free name for a copy beside it";
    return std::nullopt;
}

}  // namespace engine
