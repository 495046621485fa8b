// Files the program keeps for itself (the store, the codec's key pair): each is written as a
// whole, so a crash or kill at any moment leaves the old version or the new one and never a
// part; links are never written through; a damaged file is kept aside under a numbered name.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AtomicFile {
public:
    AtomicFile() = delete;

    /// Seams for tests; an empty function means the real step.
    struct Hooks {
        /// The random part of the temporary file's name (".<file>.tmp-<suffix>").
        std::function<std::string()> tempSuffix;
        /// Stands in for write(2) on the temporary file.
        std::function<ssize_t(int fd, const void* data, size_t size)> write;
    };

    enum class Mode {
        Replace,    ///< take the place of whatever is at the path (a link itself, not its target)
        CreateNew,  ///< only if nothing is at the path; an existing entry is left alone
    };

    enum class Outcome { Written, AlreadyExists, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        /// When Failed: the step and the reason ("write failed for <file>: No space left").
        std::string error;
        bool written() const { return outcome == Outcome::Written; }
    };

    /// How many "<file>.corrupt-N" copies are kept; older ones are removed.
    static constexpr int kKeptBackups = 5;

    /// Writes `data` to `file` with mode 0600 whatever the umask: a temporary file beside it
    /// is created exclusively (never through a link), written, synced and renamed into place,
    /// then the directory is synced. On failure nothing at `file` has changed and the
    /// temporary file is gone.
    static Result Write(const std::filesystem::path& file, std::string_view data, Mode mode,
                        const Hooks& hooks = {});
    /// Write() with exactly the permission bits `permissions` (for files others may read).
    static Result Write(const std::filesystem::path& file, std::string_view data, Mode mode,
                        mode_t permissions, const Hooks& hooks = {});

    /// Removes the temporary files a killed Write() of `file` left; returns their paths.
    static std::vector<std::filesystem::path> RemoveStrayTemporaries(
        const std::filesystem::path& file);

    /// Renames `file` (whatever it is: a file, a link, a FIFO, a directory) to the next free
    /// "<file>.corrupt-N", then drops the oldest copies beyond kKeptBackups (directories are
    /// never removed). The new path, or none with the reason in `error`.
    static std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file,
                                                          std::string& error);

    /// Keeps a copy of `data` as the next "<file>.corrupt-N", as KeepAside does, unless the
    /// newest copy already holds exactly `data`: then that copy's path is returned.
    static std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& file,
                                                          std::string_view data,
                                                          std::string& error);

    /// The kept copies of `file`, oldest first.
    static std::vector<std::filesystem::path> Backups(const std::filesystem::path& file);
};

}  // namespace engine
