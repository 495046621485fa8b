#include "engine/capture/still_picture_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/capture/frame_fit.h"
#include "engine/render/image_codec.h"

namespace engine {
namespace {

// Opens without blocking (a FIFO named like a picture must not hang the capture thread) and
// only a regular file.
int OpenRegular(const std::filesystem::path& file, struct stat& st) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

bool StillPictureSource::Reads(const std::filesystem::path& file) {
    struct stat st {};
    const int fd = OpenRegular(file, st);
    if (fd < 0) return false;
    uint8_t head[8] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n == 8 && std::memcmp(head, kPng, 8) == 0) return true;
    return n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

StillPictureSource::StillPictureSource(std::filesystem::path file, CaptureRequest request)
    : file_(std::move(file)), request_(request) {}

std::optional<CaptureError> StillPictureSource::Open() {
    const std::string path = file_.string();
    auto unreadable = [&](const std::string& why) {
        return CaptureError{CaptureErrorCode::Unspecified,
                            path + " is not a readable picture (" + why + ")"};
    };
    struct stat st {};
    const int fd = OpenRegular(file_, st);
    if (fd < 0) return CaptureError{CaptureErrorCode::NoCameraDevice, "no file " + path};
    if (std::uintmax_t(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return unreadable("larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    const int readError = errno;
    ::close(fd);
    if (got < bytes.size())
        return unreadable(got == 0 && readError ? std::strerror(readError) : "it ended early");

    ReducedDecode how;
    how.cancel = stop_;
    // Decoded at a whole fraction of its size that still gives the frame all its pixels.
    how.minSize = [this](ImageInfo original) {
        const cv::Size frame = FittedFrameSize({original.width, original.height}, request_);
        return ImageInfo{frame.width, frame.height};
    };
    // Only the part the frame shows is stored: the rest of the picture is decoded as it
    // comes and let go row by row.
    cv::Size frame;
    how.part = [&](ImageInfo whole) {
        frame = FittedFrameSize({whole.width, whole.height}, request_);
        const cv::Rect part = CentrePart({whole.width, whole.height}, frame);
        return ImageRect{part.x, part.y, part.width, part.height};
    };
    std::vector<uint8_t> rgba;
    ImageInfo reduced, original;
    std::string error;
    if (!ImageCodec::DecodeReduced(bytes, how, rgba, reduced, &original, &error))
        return unreadable(error);
    if (auto why = UnshowablePictureSize({original.width, original.height}))
        return CaptureError{CaptureErrorCode::Unspecified, path + ": " + *why};
    bytes = {};
    // Scaled to the frame's size here, so the capture thread's fitting finds nothing to crop
    // or scale and the picture is never held twice. (The fitting swaps red and blue: the
    // decoder's RGBA comes out as the BGRA the other sources give.)
    const cv::Mat decoded(reduced.height, reduced.width, CV_8UC4, rgba.data());
    picture_.create(frame, CV_8UC4);
    cv::Mat scratch;
    if (!FitWhole(decoded, picture_, scratch)) return unreadable("an unexpected pixel layout");
    return std::nullopt;
}

ReadStatus StillPictureSource::Read(cv::Mat& picture, std::string& why) {
    if (picture_.empty()) {
        why = file_.string() + " is not open";
        return ReadStatus::Broken;
    }
    picture = picture_;  // shares the decoded picture: no copy
    return ReadStatus::Frame;
}

}  // namespace engine
