// Pictures from a capture device through OpenCV's V4L2 backend, at the requested size and
// rate where the device offers them.
#pragma once

#include <memory>
#include <opencv2/videoio.hpp>

#include "engine/capture/frame_source.h"

namespace engine {

class DeviceSource : public FrameSource {
public:
    /// Device `index` (/dev/video<index>); a negative index takes the first that opens.
    DeviceSource(int index, CaptureRequest request);

    /// The indices of the capture device nodes present, lowest first.
    static std::vector<int> PresentDevices();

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
