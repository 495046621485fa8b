#include "engine/capture/video/file_source.h"

#include <cmath>
#include <opencv2/imgcodecs.hpp>

namespace engine {

FileSource::FileSource(std::filesystem::path file, CaptureRequest request)
    : file_(std::move(file)), request_(request) {}

std::optional<CaptureError> FileSource::Open() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec))
        return CaptureError{CaptureErrorCode::NoCameraDevice, "no file " + file_.string()};
    const std::string path = file_.string();
    const double requested = request_.fps > 0 ? request_.fps : 30;
    if (cv::haveImageReader(path)) {
        // OpenCV throws for a header that claims more pixels than it decodes.
        try {
            still_ = cv::imread(path, cv::IMREAD_COLOR);
        } catch (const cv::Exception&) {
            still_.release();
        }
        if (still_.empty())
            return CaptureError{CaptureErrorCode::Unspecified, path + " is not a readable picture"};
        rate_ = requested;
        return std::nullopt;
    }
    if (auto error = OpenVideo()) return error;
    const double fps = video_.get(cv::CAP_PROP_FPS);
    rate_ = std::isfinite(fps) && fps > 0 && fps <= 240 ? fps : requested;
    return std::nullopt;
}

std::optional<CaptureError> FileSource::OpenVideo() {
    const std::string path = file_.string();
    bool opened = false;
    try {
        opened = video_.open(path, cv::CAP_FFMPEG);
    } catch (const cv::Exception&) {
        opened = false;
    }
    if (!opened)
        return CaptureError{CaptureErrorCode::Unspecified,
                            path + " is neither a video nor an image"};
    return std::nullopt;
}

ReadStatus FileSource::Read(cv::Mat& picture, std::string& why) {
    if (!still_.empty()) {
        picture = still_;  // shares the decoded image: no copy per frame
        return ReadStatus::Frame;
    }
    if (video_.read(picture) && !picture.empty()) return ReadStatus::Frame;
    // The end of the file: start again from the first frame, by opening the file again. A
    // seek back to frame 0 says it worked on streams without an index (raw H.264, MPEG-TS)
    // and then gives the last frame again and again.
    video_.release();
    if (!OpenVideo() && video_.read(picture) && !picture.empty()) return ReadStatus::Frame;
    why = file_.string() + " gave no picture";
    return ReadStatus::Broken;
}

}  // namespace engine
