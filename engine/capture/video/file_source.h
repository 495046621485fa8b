// Pictures from a file: a video (looping) or a still image, taken at the file's own rate
// (a still at the requested rate) by the engine's clock. Part of the video module.
#pragma once

#include <filesystem>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <set>
#include <utility>

#include "engine/capture/frame_source.h"
#include "engine/capture/video/video_decoder.h"

namespace engine {

class FileSource : public FrameSource {
public:
    FileSource(std::filesystem::path file, CaptureRequest request);

    std::optional<CaptureError> Open() override;
    ReadStatus Read(cv::Mat& picture, std::string& why) override;
    bool paced() const override { return true; }
    double pacedRate() const override { return rate_; }
    bool still() const override { return !still_.empty(); }
    void WatchStop(const std::atomic<bool>& stop) override { stop_ = &stop; }
    std::optional<std::pair<int, int>> heldSize() const override { return held_; }
    std::string TakeNotice() override { return std::exchange(notice_, {}); }
    std::string description() const override { return file_.string(); }

private:
    /// The size a video's frames are needed at, to decode them no larger.
    VideoDecoder::NeededSize NeededSize() const;

    std::filesystem::path file_;
    CaptureRequest request_;
    const std::atomic<bool>* stop_ = nullptr;
    std::optional<VideoDecoder> video_;
    cv::Mat still_;
    double rate_ = 30;
    bool shownSinceOpen_ = false;            // a frame was given since the file was last opened
    std::set<std::pair<int, int>> refused_;  // frame sizes refused (and said) so far
    std::string refusal_;                    // why the last refused frame was
    std::string notice_;
    std::optional<std::pair<int, int>> held_;  // the last video frame's size in the file
};

}  // namespace engine
