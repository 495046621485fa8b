/*
 * Works out how much of a picture a frame shows and at what size, then crops, scales and converts
 * pixels to match. The size functions build on one another: the oriented crop feeds the frame
 * size, which feeds the decode size. The pixel functions take the frame's size from the Mat they
 * are given, so it must be allocated first. Nothing is kept between calls except the caller's
 * scratch Mat.
 */
#include "engine/capture/frame_fit.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace engine {

int CaptureRequest::orientedWidth() const {
    return portraitScreen ? std::min(width, height) : std::max(width, height);
}

int CaptureRequest::orientedHeight() const {
    return portraitScreen ? std::max(width, height) : std::min(width, height);
}

cv::Size OrientedPictureSize(cv::Size picture, const CaptureRequest& request) {
    const double aspect =
        double(request.orientedWidth()) / double(std::max(request.orientedHeight(), 1));
    // A square picture passes both tests and stays whole on either screen.
    cv::Size size = picture;
    if (request.portraitScreen && picture.width > picture.height)
        size = {std::max(1, int(std::lround(picture.height * aspect))), picture.height};
    if (!request.portraitScreen && picture.height > picture.width)
        size = {picture.width, std::max(1, int(std::lround(picture.width / aspect)))};
    // An empty picture becomes 1x1, so callers can divide by either side.
    if (size.width < 1 || size.height < 1) return {1, 1};
    return size;
}

cv::Size FittedFrameSize(cv::Size picture, const CaptureRequest& request) {
    const cv::Size size = OrientedPictureSize(picture, request);
    // The feed covers the screen: pixels beyond what the screen shows are decoded, converted
    // and uploaded for nothing.
    double scale = 1;
    // The larger ratio makes the frame cover the screen on both axes. A 4000x3000 picture with a
    // 1280x720 request on a 1080x2400 portrait screen is cropped to 1688x3000, scaled by 0.8 to
    // 1350x2400.
    if (request.screenWidth > 0 && request.screenHeight > 0)
        scale = std::max(double(request.screenWidth) / size.width,
                         double(request.screenHeight) / size.height);
    scale = std::min(scale, double(kMaxFrameSide) / std::max(size.width, size.height));
    if (scale >= 1) return size;
    return {std::clamp(int(std::lround(size.width * scale)), 1, kMaxFrameSide),
            std::clamp(int(std::lround(size.height * scale)), 1, kMaxFrameSide)};
}

std::optional<std::string> UnshowablePictureSize(cv::Size picture) {
    // Held as long long because two sides of 65535 multiply to more than an int holds.
    const long long longer = std::max(picture.width, picture.height);
    const long long shorter = std::min(picture.width, picture.height);
    const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
    if (longer > kMaxPictureSide || longer * shorter > kMaxPicturePixels)
        return size + " is larger than any camera gives";
    // A picture with a zero side fails here and gets the aspect message.
    if (shorter >= 1 && longer <= shorter * kMaxPictureAspect) return std::nullopt;
    return size + " is an aspect no camera gives (beyond 1:" + std::to_string(kMaxPictureAspect) +
           ")";
}

cv::Size DecodedPictureSize(cv::Size picture, const CaptureRequest& request) {
    if (picture.width < 1 || picture.height < 1) return picture;
    // The shown part and the frame have one aspect: the side the part keeps whole gives the
    // scale.
    const cv::Size frame = FittedFrameSize(picture, request);
    // For that 4000x3000 picture the height ratio 0.8 wins over 0.3375, giving 3200x2400.
    const double scale = std::min(
        1.0, std::max(double(frame.width) / picture.width, double(frame.height) / picture.height));
    return {std::max(1, int(std::lround(picture.width * scale))),
            std::max(1, int(std::lround(picture.height * scale)))};
}

// Both sides of `picture` must be at least 1, or the clamps have no valid range.
cv::Rect CentrePart(cv::Size picture, cv::Size frame) {
    const double pw = picture.width, ph = picture.height;
    const double aspect = double(frame.width) / double(std::max(frame.height, 1));
    cv::Rect part(0, 0, picture.width, picture.height);
    if (pw / ph > aspect) {
        part.width = std::clamp(int(std::lround(ph * aspect)), 1, picture.width);
        part.x = (picture.width - part.width) / 2;
    } else {
        part.height = std::clamp(int(std::lround(pw / aspect)), 1, picture.height);
        part.y = (picture.height - part.height) / 2;
    }
    return part;
}

bool FitPicture(const cv::Mat& picture, cv::Mat& frame, cv::Mat& scratch) {
    if (picture.empty() || frame.empty()) return false;
    // The crop is a view into the picture's pixels, not a copy.
    return FitWhole(picture(CentrePart(picture.size(), frame.size())), frame, scratch);
}

bool FitWhole(const cv::Mat& part, cv::Mat& frame, cv::Mat& scratch) {
    if (part.empty() || part.depth() != CV_8U || frame.empty() || frame.type() != CV_8UC4)
        return false;
    int code = 0;
    switch (part.channels()) {
        case 1:
            code = cv::COLOR_GRAY2RGBA;
            break;
        case 3:
            code = cv::COLOR_BGR2RGBA;
            break;
        case 4:
            code = cv::COLOR_BGRA2RGBA;
            break;
        default:
            return false;
    }
    if (part.size() == frame.size()) {
        // The frame already has this size and type, so OpenCV writes into its existing storage.
        cv::cvtColor(part, frame, code);
    } else {
        // Scaling keeps the part's channel count, so the same conversion code applies afterwards.
        cv::resize(part, scratch, frame.size(), 0, 0, cv::INTER_AREA);
        cv::cvtColor(scratch, frame, code);
    }
    return true;
}

}  // namespace engine
