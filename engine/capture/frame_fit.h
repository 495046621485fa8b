// Turns decoded pictures into capture frames: 8-bit RGBA, rows top-first, of one fixed size
// in the screen's orientation (a landscape picture on a portrait screen is centre-cropped,
// never shown sideways).
#pragma once

#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>

#include "engine/capture/frame_source.h"

namespace engine {

/// The largest frame side: textures of phone GPUs go at least this far.
inline constexpr int kMaxFrameSide = 4096;
/// Pictures longer than this many times their width (or the other way round) are refused:
/// no camera gives them, and shown they would narrow the field of view to nothing.
inline constexpr int kMaxPictureAspect = 8;
/// Pictures beyond these are refused: no camera gives them, and decoded they would fill the
/// memory.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr long long kMaxPicturePixels = 1LL << 30;

/// The part of a picture of `picture` size that a frame shows: all of it when its
/// orientation matches the screen's, else its centre cropped to the request's aspect turned
/// to the screen.
cv::Size OrientedPictureSize(cv::Size picture, const CaptureRequest& request);

/// The frame size for pictures of `picture` size: the picture as it is when its orientation
/// matches the screen's, else its centre cropped to the request's aspect turned to the screen;
/// then scaled down to the smallest size that still covers the request's screen, and to at
/// most kMaxFrameSide a side.
cv::Size FittedFrameSize(cv::Size picture, const CaptureRequest& request);

/// Why a picture of `picture` size cannot be shown (an aspect beyond 1:kMaxPictureAspect, or
/// a size beyond kMaxPictureSide or kMaxPicturePixels), or nothing.
std::optional<std::string> UnshowablePictureSize(cv::Size picture);

/// The size to decode a picture of `picture` size at: the whole picture scaled down just so
/// far that the part FittedFrameSize shows still has all the frame's pixels (never up).
cv::Size DecodedPictureSize(cv::Size picture, const CaptureRequest& request);

/// The largest centred part of a picture of `picture` size with the aspect of `frame`: what
/// FitPicture shows of it.
cv::Rect CentrePart(cv::Size picture, cv::Size frame);

/// Crops the centre of `picture` to the aspect of `frame`, scales it to `frame`'s size and
/// converts it to RGBA into `frame` (already of its final size and CV_8UC4). `scratch` holds
/// the scaled picture between calls, so that steady frames allocate nothing.
/// False (frame untouched) for a picture of a kind it cannot convert.
bool FitPicture(const cv::Mat& picture, cv::Mat& frame, cv::Mat& scratch);
/// FitPicture for a picture already cropped: all of `part` is scaled to `frame`'s size.
bool FitWhole(const cv::Mat& part, cv::Mat& frame, cv::Mat& scratch);

}  // namespace engine
