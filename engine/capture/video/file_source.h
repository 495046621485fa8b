// Pictures from a file: a video (looping) or a still image, taken at the file's own rate
// (a still at the requested rate) by the engine's clock. Part of the video module.
#pragma once

#include <filesystem>
#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>

#include "engine/capture/frame_source.h"

namespace engine {

class FileSource : public FrameSource {
public:
    FileSource(std::filesystem::path file, CaptureRequest request);

    std::optional<CaptureError> Open() override;
    ReadStatus Read(cv::Mat& picture, std::string& why) override;
    bool paced() const override { return true; }
    double pacedRate() const override { return rate_; }
    bool still() const override { return !still_.empty(); }
    std::string description() const override { return file_.string(); }

private:
    std::optional<CaptureError> OpenVideo();

    std::filesystem::path file_;
    CaptureRequest request_;
    cv::VideoCapture video_;
    cv::Mat still_;
    double rate_ = 30;
};

}  // namespace engine
