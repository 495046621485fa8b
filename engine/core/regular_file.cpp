/*
 * Opens a path without waiting on it, checks the descriptor that came back, and reads the whole
 * content into a string up to a byte limit. Open() settles status, errno and error text; ReadAll()
 * then works from the descriptor and puts its own reasons in the same error text. The object owns
 * the descriptor: a move hands it over and leaves -1 behind, so it is closed once.
 * ReadRegularFile() chains these steps and puts the path before the reason.
 */
#include "engine/core/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    return "is not a regular file";
}

}  // namespace

RegularFile RegularFile::Open(const std::filesystem::path& file) {
    RegularFile f;
    // O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer, forever if none
    // comes. It changes nothing for a regular file.
    f.fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (f.fd_ < 0) {
        f.errno_ = errno;
        f.status_ = f.errno_ == ENOENT ? Status::Missing : Status::Failed;
        f.error_ = std::strerror(f.errno_);
        return f;
    }
    // Asks about the descriptor already held, so replacing the path after the open cannot change
    // the answer. On failure status_ keeps its default, Failed.
    if (::fstat(f.fd_, &f.info_) != 0) {
        f.errno_ = errno;
        f.error_ = std::strerror(f.errno_);
        ::close(f.fd_);
        f.fd_ = -1;
        return f;
    }
    if (!S_ISREG(f.info_.st_mode)) {
        f.status_ = Status::NotRegular;
        f.error_ = KindOf(f.info_.st_mode);
        ::close(f.fd_);
        f.fd_ = -1;
        return f;
    }
    f.status_ = Status::Open;
    return f;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : status_(other.status_),
      fd_(std::exchange(other.fd_, -1)),
      errno_(other.errno_),
      error_(std::move(other.error_)),
      info_(other.info_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed first; overwriting fd_ would leak it.
        if (fd_ >= 0) ::close(fd_);
        status_ = other.status_;
        fd_ = std::exchange(other.fd_, -1);
        errno_ = other.errno_;
        error_ = std::move(other.error_);
        info_ = other.info_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> RegularFile::ReadAll(std::size_t maxBytes) {
    // A reason left by Open() is kept; the fallback is for an object that has none recorded.
    if (fd_ < 0) {
        if (error_.empty()) error_ = "is not open";
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error_ = std::string("cannot read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) return text;
        // Tested before appending, so text never grows past maxBytes: with a limit of 20000, a
        // first read of 16384 passes and a second of 3617 makes 20001 and fails. Exactly maxBytes
        // is accepted.
        if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
            error_ = "is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& error) {
    RegularFile f = RegularFile::Open(file);
    auto text = f.ReadAll(maxBytes);
    if (!text) error = file.string() + ": " + f.error();
    return text;
}

}  // namespace engine
