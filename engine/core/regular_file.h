// Reading the program's own files (assets, the store, the key file) without ever blocking:
// only a regular file is read, so a FIFO, a device or a socket planted at the path answers
// at once with an error instead of stalling start-up on open(2) or read(2).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class RegularFile {
public:
    enum class Status {
        Open,        ///< a regular file, open for reading
        Missing,     ///< nothing at the path (a dangling link included)
        NotRegular,  ///< a directory, FIFO, device or socket
        Failed,      ///< open(2) or fstat(2) failed for another reason (errorNumber())
    };

    /// Opens `file` for reading (following links) with O_NONBLOCK, so that the open of a
    /// FIFO without a writer returns at once, then checks with fstat that it is regular.
    static RegularFile Open(const std::filesystem::path& file);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    Status status() const { return status_; }
    /// The errno of a failed open, 0 otherwise.
    int errorNumber() const { return errno_; }
    /// Why the file is not open ("is a FIFO", "Permission denied"); empty when it is.
    const std::string& error() const { return error_; }
    /// The open file's descriptor, -1 when it is not open.
    int fd() const { return fd_; }
    /// What fstat said of the open file.
    const struct stat& info() const { return info_; }

    /// The whole file; none with error() set when it is not open, holds more than
    /// `maxBytes` or a read fails.
    std::optional<std::string> ReadAll(std::size_t maxBytes);

private:
    RegularFile() = default;

    Status status_ = Status::Failed;
    int fd_ = -1;
    int errno_ = 0;
    std::string error_;
    struct stat info_ {};
};

/// The text of the regular file `file`, or none with the reason ("<file>: is a FIFO") in
/// `error`. Never blocks on a FIFO or device.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& error);

}  // namespace engine
