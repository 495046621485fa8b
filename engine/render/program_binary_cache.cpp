#include "engine/render/program_binary_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/regular_file.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

// Changes whenever what a program is made from changes outside its sources (the device's
// attribute bindings, this file's layout): older files then match nothing.
constexpr std::string_view kMagic = "ostrelle program binary 1\n";
// A binary of our shaders is a few kilobytes; anything far larger is no file of ours.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

void AppendSized(std::string& out, std::string_view part) {
    out += std::to_string(part.size());
    out += '\n';
    out.append(part);
}

// FNV-1a: names the file only; its contents are compared in full.
uint64_t NameHash(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

ProgramBinaryCache::ProgramBinaryCache(std::filesystem::path dir, std::string driver)
    : dir_(std::move(dir)), driver_(std::move(driver)) {}

std::string ProgramBinaryCache::Header(std::string_view vertexSource,
                                       std::string_view fragmentSource) const {
    std::string header(kMagic);
    AppendSized(header, driver_);
    AppendSized(header, vertexSource);
    AppendSized(header, fragmentSource);
    return header;
}

std::filesystem::path ProgramBinaryCache::FileFor(std::string_view vertexSource,
                                                  std::string_view fragmentSource) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin",
                  static_cast<unsigned long long>(NameHash(Header(vertexSource, fragmentSource))));
    return dir_ / name;
}

std::optional<ProgramBinaryCache::Binary> ProgramBinaryCache::Find(
    std::string_view vertexSource, std::string_view fragmentSource) const {
    RegularFile in = RegularFile::Open(FileFor(vertexSource, fragmentSource));
    if (in.status() != RegularFile::Status::Open) return std::nullopt;
    const auto text = in.ReadAll(kMaxFileBytes);
    const std::string header = Header(vertexSource, fragmentSource);
    // After the header: the format (4 bytes), the binary's size, a newline, the binary.
    if (!text || text->size() < header.size() + 4 || text->compare(0, header.size(), header) != 0)
        return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(header.size());
    Binary binary;
    std::memcpy(&binary.format, rest.data(), 4);
    rest.remove_prefix(4);
    const auto newline = rest.find('\n');
    if (newline == std::string_view::npos || newline == 0 || newline > 9) return std::nullopt;
    std::size_t size = 0;
    for (const char c : rest.substr(0, newline)) {
        if (c < '0' || c > '9') return std::nullopt;
        size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    rest.remove_prefix(newline + 1);
    if (size == 0 || rest.size() != size) return std::nullopt;
    binary.bytes.assign(rest);
    return binary;
}

void ProgramBinaryCache::Store(std::string_view vertexSource, std::string_view fragmentSource,
                               const Binary& binary) {
    if (dir_.empty() || binary.bytes.empty()) return;
    std::string data = Header(vertexSource, fragmentSource);
    data.append(reinterpret_cast<const char*>(&binary.format), 4);
    AppendSized(data, binary.bytes);

    const auto fail = [this](const std::string& why) {
        if (!storeFailed_)
            LogWarning("ProgramBinaryCache: " + dir_.string() + ": " + why +
                       "; shaders are compiled at every start");
        storeFailed_ = true;
    };
    std::string error;
    if (!Application::CreatePrivateDirectory(dir_, &error)) return fail("cannot be made: " + error);
    const std::filesystem::path file = FileFor(vertexSource, fragmentSource);
    // One program at a time uses a data folder, so one temporary name per file is enough; a
    // kill mid-write leaves it for the next write of that file to take over.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::string("cannot write: ") + std::strerror(errno));
    const bool written = WriteAll(fd, data);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int closeError = errno;
        ::unlink(temporary.c_str());
        return fail(std::string("cannot write: ") +
                    std::strerror(written ? closeError : writeError));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        fail(std::string("cannot write: ") + std::strerror(renameError));
    }
}

}  // namespace engine
