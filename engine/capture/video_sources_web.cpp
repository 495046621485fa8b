// The browser's sources: no capture devices of its own and no files. Its camera comes straight
// to the GPU (direct_camera_web.cpp), so "auto" never asks for a device here.
#include <opencv2/core.hpp>

#include "engine/capture/video_sources.h"

namespace engine {
namespace {

/// A source the browser cannot open: a device node or a file.
class Unavailable : public FrameSource {
public:
    explicit Unavailable(std::string what) : what_(std::move(what)) {}
    std::optional<CaptureError> Open() override {
        return CaptureError{CaptureErrorCode::NoCameraDevice,
                            "the browser build opens no " + what_ + "; its camera is 'auto'"};
    }
    ReadStatus Read(cv::Mat&, std::string&) override { return ReadStatus::Broken; }
    std::string description() const override { return what_; }

private:
    std::string what_;
};

}  // namespace

std::vector<int> PresentCaptureDevices() {
    return {};
}

std::unique_ptr<FrameSource> MakeDeviceSource(int index, CaptureRequest) {
    return std::make_unique<Unavailable>("capture device " + std::to_string(index));
}

std::unique_ptr<FrameSource> MakeFileSource(std::filesystem::path file, CaptureRequest) {
    return std::make_unique<Unavailable>("camera file " + file.string());
}

std::vector<std::filesystem::path> VideoModuleCandidates() {
    return {};
}

}  // namespace engine
