#include "engine/capture/video/video_decoder.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace engine {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The full-range ("J") formats are the same layouts as the limited-range ones; the scaler
// wants the plain name and the range said apart.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            fullRange = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

}  // namespace

VideoDecoder::VideoDecoder(const std::atomic<bool>* cancel) : cancel_(cancel) {
    // The library's own lines (a damaged macroblock, a guessed frame rate) would go to
    // stderr; what matters reaches the log as this class's errors.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

VideoDecoder::~VideoDecoder() {
    Close();
}

int VideoDecoder::Interrupt(void* self) {
    return static_cast<VideoDecoder*>(self)->Cancelled() ? 1 : 0;
}

void VideoDecoder::Close() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    stream_ = -1;
    lowres_ = 0;
    rotation_ = 0;
    draining_ = false;
    hasFrame_ = false;
    rate_ = 0;
}

std::optional<std::string> VideoDecoder::Open(const std::string& file, const NeededSize& needed) {
    Close();
    format_ = avformat_alloc_context();
    if (!format_) return "out of memory";
    format_->interrupt_callback.callback = &VideoDecoder::Interrupt;
    format_->interrupt_callback.opaque = this;
    // "file:" keeps a name like "tcp:host:port" a file name; the whitelist is handed on to
    // every file the demuxer opens in turn (the pieces of a playlist or a concatenation).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + file;
    int r = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {  // the context is freed on failure
        format_ = nullptr;
        return AvError(r);
    }
    if ((r = avformat_find_stream_info(format_, nullptr)) < 0) {
        Close();
        return AvError(r);
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) {
        const bool none = stream_ == AVERROR_STREAM_NOT_FOUND;
        Close();
        return none ? "it has no video stream" : "no decoder for its video";
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = format_->streams[stream_];
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_) {
        Close();
        return "out of memory";
    }
    if ((r = avcodec_parameters_to_context(decoder_, stream->codecpar)) < 0) {
        Close();
        return AvError(r);
    }
    // A phone's video is often stored sideways, with the turn that shows it upright beside
    // it (clockwise, in degrees, from the matrix's counter-clockwise angle).
    if (const uint8_t* matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(angle)) rotation_ = ((int(std::lround(angle / 90)) % 4 + 4) % 4) * 90;
    }
    const int width = stream->codecpar->width, height = stream->codecpar->height;
    if (needed && width > 0 && height > 0) {
        const cv::Size least = Shown(needed(Shown({width, height})));
        while (lowres_ < codec->max_lowres && (width >> (lowres_ + 1)) >= least.width &&
               (height >> (lowres_ + 1)) >= least.height)
            ++lowres_;
        decoder_->lowres = lowres_;
    }
    if ((r = avcodec_open2(decoder_, codec, nullptr)) < 0) {
        Close();
        return AvError(r);
    }
    // The average rate first: the least common multiple of the rates the timestamps show,
    // which the guess prefers, is off where a stream's timestamps start again part-way (pieces
    // of MPEG-TS joined end to end).
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = av_guess_frame_rate(format_, stream, nullptr);
    rate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    return std::nullopt;
}

VideoDecoder::Step VideoDecoder::Next(std::string& why) {
    if (!decoder_) {
        why = "it is not open";
        return Step::Error;
    }
    hasFrame_ = false;
    int damaged = 0;  // packets in a row that gave an error and no frame
    std::string damage;
    auto tooDamaged = [&](int code) {
        damage = AvError(code);
        return ++damaged > kDamagedPacketLimit;
    };
    for (;;) {
        if (Cancelled()) {
            why = "stopped";
            return Step::Error;
        }
        int r = avcodec_receive_frame(decoder_, frame_);
        if (r == 0) {
            hasFrame_ = true;
            return Step::Frame;
        }
        if (r == AVERROR_EOF) return Step::End;
        if (r != AVERROR(EAGAIN)) {
            if (tooDamaged(r)) break;
            continue;
        }
        if (draining_) return Step::End;
        r = av_read_frame(format_, packet_);
        if (r < 0) {
            if (r == AVERROR_EXIT || Cancelled()) {
                why = "stopped";
                return Step::Error;
            }
            // The end of the file, or of what can be read of it: the decoder gives out the
            // frames it still holds.
            draining_ = true;
            avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        r = avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
        if (r < 0 && r != AVERROR(EAGAIN) && tooDamaged(r)) break;
    }
    why = "its video cannot be decoded (" + damage + ")";
    return Step::Error;
}

cv::Size VideoDecoder::Shown(cv::Size coded) const {
    return rotation_ == 90 || rotation_ == 270 ? cv::Size(coded.height, coded.width) : coded;
}

cv::Size VideoDecoder::frameSize() const {
    return hasFrame_ ? Shown({frame_->width << lowres_, frame_->height << lowres_}) : cv::Size();
}

cv::Size VideoDecoder::decodedSize() const {
    return hasFrame_ ? Shown({frame_->width, frame_->height}) : cv::Size();
}

bool VideoDecoder::Convert(cv::Size shown, cv::Mat& picture, std::string& why) {
    if (!hasFrame_ || shown.width < 1 || shown.height < 1) {
        why = "no frame to convert";
        return false;
    }
    const cv::Size size = Shown(shown);  // the same turn there as back
    bool fullRange = frame_->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = PlainFormat(AVPixelFormat(frame_->format), fullRange);
    // The colour matrix the stream names (BT.601 when it names none), in the range it says.
    const int colours =
        frame_->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(frame_->colorspace);
    const ScalerKey key{frame_->width, frame_->height, int(format), size.width,
                        size.height,   colours,        fullRange};
    // A new scaler whenever the frame's size, pixel format or colours change.
    if (!scaler_ || !(key == scalerKey_)) {
        sws_freeContext(scaler_);
        const bool shrinks = size.width < frame_->width || size.height < frame_->height;
        scaler_ = sws_getContext(frame_->width, frame_->height, format, size.width, size.height,
                                 AV_PIX_FMT_BGR24, shrinks ? SWS_AREA : SWS_POINT, nullptr, nullptr,
                                 nullptr);
        if (!scaler_) {
            const char* name = av_get_pix_fmt_name(format);
            why = std::string("frames of pixel format ") + (name ? name : "unknown") +
                  " cannot be converted";
            return false;
        }
        sws_setColorspaceDetails(scaler_, sws_getCoefficients(colours), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        scalerKey_ = key;
    }
    cv::Mat& scaled = rotation_ ? unturned_ : picture;
    scaled.create(size, CV_8UC3);
    uint8_t* planes[4] = {scaled.data, nullptr, nullptr, nullptr};
    int strides[4] = {int(scaled.step[0]), 0, 0, 0};
    if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides) <=
        0) {
        why = "a frame could not be converted";
        return false;
    }
    if (rotation_)
        cv::rotate(unturned_, picture,
                   rotation_ == 90    ? cv::ROTATE_90_CLOCKWISE
                   : rotation_ == 180 ? cv::ROTATE_180
                                      : cv::ROTATE_90_COUNTERCLOCKWISE);
    return true;
}

}  // namespace engine
