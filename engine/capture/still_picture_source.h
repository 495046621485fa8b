// A still PNG or JPEG picture given as the camera, read by our own decoder (no video module):
// decoded once, on the capture thread, at no more than the size the screen shows, never
// holding a huge picture at full size in memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <opencv2/core/mat.hpp>
#include <span>

#include "engine/capture/frame_source.h"

namespace engine {

class StillPictureSource : public FrameSource {
public:
    /// Files larger than this are not read.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(256) << 20;

    /// True when `file` is a regular file that starts as a PNG or a JPEG does.
    static bool Reads(const std::filesystem::path& file);

    /// The Exif orientation of a JPEG's bytes (1 to 8, as the tag numbers them): 1, upright
    /// as stored, where it has none or is no JPEG.
    static int ExifOrientation(std::span<const uint8_t> bytes);
    /// `stored` turned (and mirrored) as Exif's `orientation` says it is to be shown;
    /// `stored` itself for orientation 1.
    static cv::Mat Upright(const cv::Mat& stored, int orientation);

    StillPictureSource(std::filesystem::path file, CaptureRequest request);

    std::optional<CaptureError> Open() override;
    ReadStatus Read(cv::Mat& picture, std::string& why) override;
    bool paced() const override { return true; }
    double pacedRate() const override { return request_.fps > 0 ? request_.fps : 30; }
    bool still() const override { return true; }
    void WatchStop(const std::atomic<bool>& stop) override { stop_ = &stop; }
    std::string description() const override { return file_.string(); }

private:
    std::filesystem::path file_;
    CaptureRequest request_;
    const std::atomic<bool>* stop_ = nullptr;
    cv::Mat picture_;  // BGRA, as the other sources give colour pictures
};

}  // namespace engine
