/*
 * Opens a V4L2 camera through OpenCV and hands out its pictures one Read at a time. Open either
 * tries the one index it was given or walks the nodes in /dev until one opens; both ways go
 * through OpenIndex, which also asks for size and rate. Read and description use that same
 * capture, so Open has to succeed before Read can give a picture.
 */
#include "engine/capture/device_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace engine {

DeviceSource::DeviceSource(int index, CaptureRequest request) : index_(index), request_(request) {}

std::vector<int> DeviceSource::PresentDevices() {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
        const std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Four digits at most keep std::stoi within the range of int, so a long run of digits
        // cannot make it throw.
        if (digits.size() > 4) continue;
        out.push_back(std::stoi(digits));
    }
    // Directory order is unspecified; sorting as numbers puts 2 before 10, and Open tries them in
    // this order.
    std::sort(out.begin(), out.end());
    return out;
}

bool DeviceSource::OpenIndex(int index) {
    // Looking for the node first keeps OpenCV's own warning about a missing device quiet.
    std::error_code ec;
    if (!std::filesystem::exists("/dev/video" + std::to_string(index), ec)) return false;
    if (!capture_.open(index, cv::CAP_V4L2)) return false;
    // Webcams give landscape pictures: ask for the requested size the landscape way round.
    const int w = std::max(request_.width, request_.height);
    const int h = std::min(request_.width, request_.height);
    // These are only requests: the driver may settle on other values, which is why description
    // reads them back.
    capture_.set(cv::CAP_PROP_FRAME_WIDTH, w);
    capture_.set(cv::CAP_PROP_FRAME_HEIGHT, h);
    if (request_.fps > 0) capture_.set(cv::CAP_PROP_FPS, request_.fps);
    // Stored only after a successful open, so failed tries in Open's search leave a negative index
    // negative and a later Open searches again.
    index_ = index;
    return true;
}

std::optional<CaptureError> DeviceSource::Open() {
    if (index_ >= 0) {
        if (OpenIndex(index_)) return std::nullopt;
        return CaptureError{CaptureErrorCode::NoCameraDevice,
                            "no capture device /dev/video" + std::to_string(index_)};
    }
    for (int i : PresentDevices())
        if (OpenIndex(i)) return std::nullopt;
    return CaptureError{CaptureErrorCode::NoCameraDevice, "no capture device could be opened"};
}

ReadStatus DeviceSource::Read(cv::Mat& picture, std::string& why) {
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
        if (std::isfinite(fps) && fps > 0)
            text += " at " + std::to_string(int(std::lround(fps))) + " fps";
        text += request_.frontFacing ? ", front facing asked; the device has no facing)" : ")";
    }
    return text;
}

}  // namespace engine
