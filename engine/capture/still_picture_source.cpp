#include "engine/capture/still_picture_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <opencv2/core.hpp>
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

uint32_t Read16(const uint8_t* p, bool big) {
    return big ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}
uint32_t Read32(const uint8_t* p, bool big) {
    return big ? Read16(p, true) << 16 | Read16(p + 2, true)
               : Read16(p + 2, false) << 16 | Read16(p, false);
}

// The Orientation tag (0x0112) of an Exif block's first directory, 1 when there is none or it
// is out of range.
int TiffOrientation(const uint8_t* tiff, size_t size) {
    if (size < 8 || !(tiff[0] == tiff[1] && (tiff[0] == 'I' || tiff[0] == 'M'))) return 1;
    const bool big = tiff[0] == 'M';
    if (Read16(tiff + 2, big) != 42) return 1;
    const size_t ifd = Read32(tiff + 4, big);
    if (ifd > size - 2) return 1;
    const size_t entries = Read16(tiff + ifd, big);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + i * 12;
        if (at + 12 > size) break;
        // A SHORT whose one value sits in the first half of the value field.
        if (Read16(tiff + at, big) == 0x0112 && Read16(tiff + at + 2, big) == 3) {
            const int value = int(Read16(tiff + at + 8, big));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

}  // namespace

int StillPictureSource::ExifOrientation(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    size_t at = 2;
    // The markers before the picture's data; the Exif block is one of the first of them.
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // the scan's data, or the end
        const size_t length = Read16(&bytes[at + 2], true);
        if (length < 2 || at + 2 + length > bytes.size()) break;
        static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && length >= 2 + 6 && std::memcmp(&bytes[at + 4], kExif, 6) == 0)
            return TiffOrientation(&bytes[at + 10], length - 8);
        at += 2 + length;
    }
    return 1;
}

cv::Mat StillPictureSource::Upright(const cv::Mat& stored, int orientation) {
    cv::Mat shown;
    switch (orientation) {
        case 2:
            cv::flip(stored, shown, 1);
            break;
        case 3:
            cv::rotate(stored, shown, cv::ROTATE_180);
            break;
        case 4:
            cv::flip(stored, shown, 0);
            break;
        case 5:
            cv::transpose(stored, shown);
            break;
        case 6:
            cv::rotate(stored, shown, cv::ROTATE_90_CLOCKWISE);
            break;
        case 7:
            cv::transpose(stored, shown);
            cv::rotate(shown, shown, cv::ROTATE_180);
            break;
        case 8:
            cv::rotate(stored, shown, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            return stored;
    }
    return shown;
}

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

    // A phone stores a picture as its sensor saw it and names the turn that shows it upright
    // (Exif's orientation): the frame is fitted to the picture as shown, and sizes in the
    // decoder, which sees it as stored, are turned where the turn swaps the sides.
    const int orientation = ExifOrientation(bytes);
    const bool sideways = orientation >= 5;
    auto turned = [sideways](cv::Size s) { return sideways ? cv::Size(s.height, s.width) : s; };
    ReducedDecode how;
    how.cancel = stop_;
    // Decoded at a whole fraction of its size that still gives the frame all its pixels.
    how.minSize = [&](ImageInfo original) {
        const cv::Size frame =
            turned(FittedFrameSize(turned({original.width, original.height}), request_));
        return ImageInfo{frame.width, frame.height};
    };
    // Only the part the frame shows is stored: the rest of the picture is decoded as it
    // comes and let go row by row. (The turns keep the centre where it is, so the centre
    // part of the picture as shown is the centre part of it as stored.)
    cv::Size frame;
    how.part = [&](ImageInfo whole) {
        frame = FittedFrameSize(turned({whole.width, whole.height}), request_);
        const cv::Rect part = CentrePart({whole.width, whole.height}, turned(frame));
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
    const cv::Mat decoded =
        Upright(cv::Mat(reduced.height, reduced.width, CV_8UC4, rgba.data()), orientation);
    if (decoded.data != rgba.data()) rgba = {};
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
