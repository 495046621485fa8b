#include "engine/capture/video/file_source.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "engine/capture/frame_fit.h"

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
    video_.emplace(stop_);
    if (auto why = video_->Open(path, NeededSize()))
        return CaptureError{CaptureErrorCode::Unspecified,
                            path + " is neither a video nor an image (" + *why + ")"};
    const double fps = video_->frameRate();
    rate_ = std::isfinite(fps) && fps > 0 && fps <= 240 ? fps : requested;
    shownSinceOpen_ = false;
    return std::nullopt;
}

VideoDecoder::NeededSize FileSource::NeededSize() const {
    return [request = request_](cv::Size frame) { return DecodedPictureSize(frame, request); };
}

ReadStatus FileSource::Read(cv::Mat& picture, std::string& why) {
    if (!still_.empty()) {
        picture = still_;  // shares the decoded image: no copy per frame
        return ReadStatus::Frame;
    }
    if (!video_ || !video_->isOpen()) {
        why = file_.string() + " is not open";
        return ReadStatus::Broken;
    }
    for (;;) {
        std::string error;
        switch (video_->Next(error)) {
            case VideoDecoder::Step::Frame: {
                const cv::Size size = video_->frameSize();
                // A piece of the video that no camera could give is left out; the video
                // goes on with the next piece that can be shown.
                if (auto bad = UnshowablePictureSize(size)) {
                    refusal_ = file_.string() + ": " + *bad;
                    if (refused_.insert({size.width, size.height}).second)
                        notice_ = refusal_ + "; its frames of that size are skipped";
                    continue;
                }
                cv::Size to = DecodedPictureSize(size, request_);
                const cv::Size decoded = video_->decodedSize();
                if (to.width > decoded.width || to.height > decoded.height) to = decoded;
                if (!video_->Convert(to, picture, error)) {
                    why = file_.string() + ": " + error;
                    return ReadStatus::Broken;
                }
                shownSinceOpen_ = true;
                held_ = {size.width, size.height};
                return ReadStatus::Frame;
            }
            case VideoDecoder::Step::Error:
                why = file_.string() + ": " + error;
                return ReadStatus::Broken;
            case VideoDecoder::Step::End:
                if (!shownSinceOpen_) {
                    why = refusal_.empty() ? file_.string() + " gave no picture" : refusal_;
                    return ReadStatus::Broken;
                }
                // The end of the file: start again from the first frame, by opening the file
                // again. A seek back to the start says it worked on streams without an index
                // (raw H.264, MPEG-TS) and then gives the last frames again.
                if (auto failed = video_->Open(file_.string(), NeededSize())) {
                    why = file_.string() + " could not be opened again (" + *failed + ")";
                    return ReadStatus::Broken;
                }
                shownSinceOpen_ = false;
                break;
        }
    }
}

}  // namespace engine
