/*
 * Works out a size for capture frames and fills frames from decoded pictures. FittedFrameSize
 * compares the picture's orientation with the screen's; FitPicture crops, scales and converts a
 * picture to whatever size the frame already has. Neither keeps state between calls: the caller
 * owns both the frame and the scratch picture.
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

cv::Size FittedFrameSize(cv::Size picture, const CaptureRequest& request) {
    const double aspect =
        double(request.orientedWidth()) / double(std::max(request.orientedHeight(), 1));
    // Keeps all rows and cuts columns: a 1280x720 picture and request on a portrait screen have
    // aspect 720/1280 = 0.5625, so the frame is 405x720. Square pictures match neither branch and
    // keep their size.
    if (request.portraitScreen && picture.width > picture.height)
        return {std::max(1, int(std::lround(picture.height * aspect))), picture.height};
    if (!request.portraitScreen && picture.height > picture.width)
        return {picture.width, std::max(1, int(std::lround(picture.width / aspect)))};
    return picture;
}

bool FitPicture(const cv::Mat& picture, cv::Mat& frame, cv::Mat& scratch) {
    if (picture.empty() || picture.depth() != CV_8U || frame.empty() || frame.type() != CV_8UC4)
        return false;
    int code = 0;
    switch (picture.channels()) {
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
    // The largest centred part of the picture with the frame's aspect.
    const double pw = picture.cols, ph = picture.rows;
    const double aspect = double(frame.cols) / double(frame.rows);
    cv::Rect part(0, 0, picture.cols, picture.rows);
    if (pw / ph > aspect) {
        // The clamp keeps at least one column when rounding gives 0. A 1280x720 picture for a
        // 405x720 frame takes 405 columns from x = 437.
        part.width = std::clamp(int(std::lround(ph * aspect)), 1, picture.cols);
        part.x = (picture.cols - part.width) / 2;
    } else {
        part.height = std::clamp(int(std::lround(pw / aspect)), 1, picture.rows);
        part.y = (picture.rows - part.height) / 2;
    }
    const cv::Mat centre = picture(part);
    if (centre.size() == frame.size()) {
        cv::cvtColor(centre, frame, code);
    } else {
        cv::resize(centre, scratch, frame.size(), 0, 0, cv::INTER_AREA);
        // The frame already has the right size and type, so the conversion writes into its
        // existing storage.
        cv::cvtColor(scratch, frame, code);
    }
    return true;
}

}  // namespace engine
