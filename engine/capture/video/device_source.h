// Pictures from a capture device through OpenCV's V4L2 backend, at the requested size and
// rate where the device offers them. Part of the video module (video_sources.h).
#pragma once

#include <memory>
#include <opencv2/videoio.hpp>

#include "engine/capture/frame_source.h"

namespace engine {

class DeviceSource : public FrameSource {
public:
    /// Device `index` (/dev/video<index>).
    DeviceSource(int index, CaptureRequest request);

    std::optional<CaptureError> Open() override;
    ReadStatus Read(cv::Mat& picture, std::string& why) override;
    std::string description() const override;

private:
    bool OpenIndex(int index);

    int index_;
    CaptureRequest request_;
    cv::VideoCapture capture_;
};

}  // namespace engine
