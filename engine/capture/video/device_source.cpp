/*
 * Reads pictures from the one V4L2 device whose index the constructor was given. Open refuses a
 * negative index without trying any device; otherwise OpenIndex opens the node and then asks for
 * size and rate. Read and description work on the capture that this leaves open.
 */
#include "engine/capture/video/device_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace engine {

DeviceSource::DeviceSource(int index, CaptureRequest request) : index_(index), request_(request) {}

bool DeviceSource::OpenIndex(int index) {
    // Looking for the node first keeps OpenCV's own warning about a missing device quiet.
    std::error_code ec;
    if (!std::filesystem::exists("/dev/video" + std::to_string(index), ec)) return false;
    if (!capture_.open(index, cv::CAP_V4L2)) return false;
    // Webcams give landscape pictures: ask for the requested size the landscape way round.
    const int w = std::max(request_.width, request_.height);
    const int h = std::min(request_.width, request_.height);
    capture_.set(cv::CAP_PROP_FRAME_WIDTH, w);
    capture_.set(cv::CAP_PROP_FRAME_HEIGHT, h);
    // A rate of 0 or less leaves the device at its own rate.
    if (request_.fps > 0) capture_.set(cv::CAP_PROP_FPS, request_.fps);
    index_ = index;
    return true;
}

std::optional<CaptureError> DeviceSource::Open() {
    if (index_ >= 0) {
        if (OpenIndex(index_)) return std::nullopt;
        return CaptureError{CaptureErrorCode::NoCameraDevice,
                            "no capture device /dev/video" + std::to_string(index_)};
    }
    return CaptureError{CaptureErrorCode::NoCameraDevice, "no capture device could be opened"};
}

ReadStatus DeviceSource::Read(cv::Mat& picture, std::string& why) {
    // A single failed or empty read counts as the end of the stream; NotYet is never returned.
    if (capture_.read(picture) && !picture.empty()) return ReadStatus::Frame;
    why = description() + " stopped giving pictures";
    return ReadStatus::Broken;
}

std::string DeviceSource::description() const {
    std::string text = "/dev/video" + std::to_string(std::max(index_, 0));
    if (capture_.isOpened()) {
        const double fps = capture_.get(cv::CAP_PROP_FPS);
        text += " (" + std::to_string(int(capture_.get(cv::CAP_PROP_FRAME_WIDTH))) + "x" +
                std::to_string(int(capture_.get(cv::CAP_PROP_FRAME_HEIGHT)));
        // The rate is left out when the driver reports none; 29.97 is rounded and shown as 30.
        if (std::isfinite(fps) && fps > 0)
            text += " at " + std::to_string(int(std::lround(fps))) + " fps";
        // Closes the bracket opened with the size. The facing wish changes nothing but this text.
        text += request_.frontFacing ? ", front facing asked; the device has no facing)" : ")";
    }
    return text;
}

}  // namespace engine
