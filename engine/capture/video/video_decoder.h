// The video stream of one local file, decoded frame by frame through libavformat and
// libavcodec; each frame is converted (and scaled down) by libswscale at its own size, so a
// stream whose frame size or pixel format changes part-way is followed frame by frame.
// Part of the video module.
#pragma once

#include <atomic>
#include <functional>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace engine {

class VideoDecoder {
public:
    /// `cancel`, when set and raised by another thread, ends a read or decode early.
    explicit VideoDecoder(const std::atomic<bool>* cancel = nullptr);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// Given a frame's size, the smallest size it is needed at.
    using NeededSize = std::function<cv::Size(cv::Size)>;

    /// Opens the first video stream of `file`, read through the file protocol only: neither
    /// the name nor anything inside the file (a playlist, a list of pieces) reaches the
    /// network. A decoder that can decode at a half, a quarter or an eighth of the size does
    /// so as far as `needed` (when set) allows. The reason on failure.
    std::optional<std::string> Open(const std::string& file, const NeededSize& needed = {});
    void Close();
    bool isOpen() const { return decoder_ != nullptr; }

    /// The stream's frames per second as the container states them, 0 when it does not.
    double frameRate() const { return rate_; }

    enum class Step {
        Frame,  ///< a frame was decoded: frameSize() and Convert() describe it
        End,    ///< the stream has no more frames
        Error   ///< it cannot be decoded further; the reason is in the argument
    };
    /// Decodes the next frame. Damaged packets are skipped, as players do; a stream that
    /// gives nothing but damage is an error.
    Step Next(std::string& why);

    /// The size of the last decoded frame as the file holds it, turned as it is shown (a
    /// video stored sideways with a turn to show it upright is shown turned).
    cv::Size frameSize() const;
    /// The same as decoded (smaller where the decoder reduced it), turned as it is shown.
    cv::Size decodedSize() const;
    /// Converts the last decoded frame to 8-bit BGR, turned as it is shown and scaled to
    /// `shown`, into `picture` (whose storage is reused while the size holds). False with the
    /// reason on failure.
    bool Convert(cv::Size shown, cv::Mat& picture, std::string& why);

    /// Up to `limit` packets in a row may fail to decode before the stream counts as broken.
    static constexpr int kDamagedPacketLimit = 64;

private:
    bool Cancelled() const { return cancel_ && cancel_->load(); }
    /// A size of the stored frames as shown, or one as shown as stored: the turn swaps sides.
    cv::Size Shown(cv::Size size) const;
    static int Interrupt(void* self);

    const std::atomic<bool>* cancel_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    /// What a scaler was made for: the frame's size, pixel format and colours, and the size
    /// it scales to.
    struct ScalerKey {
        int width = 0, height = 0, format = -1, toWidth = 0, toHeight = 0, colours = 0;
        bool fullRange = false;
        bool operator==(const ScalerKey&) const = default;
    };

    SwsContext* scaler_ = nullptr;
    ScalerKey scalerKey_;
    int stream_ = -1;
    int lowres_ = 0;         // frames are decoded at 1 / 2^lowres_ of their size
    int rotation_ = 0;       // degrees clockwise that show a frame upright: 0, 90, 180 or 270
    cv::Mat unturned_;       // a frame converted, before it is turned
    bool draining_ = false;  // the file is read to its end: the decoder gives what it holds
    bool hasFrame_ = false;
    double rate_ = 0;
};

}  // namespace engine
