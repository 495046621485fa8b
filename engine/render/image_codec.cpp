#include "engine/render/image_codec.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/log.h"

namespace engine {

std::vector<uint8_t> ImageCodec::EncodePng(std::span<const uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        LogError("ImageCodec::EncodePng(): " + std::to_string(rgba.size()) + " bytes for " +
                 std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels");
        return {};
    }
    const cv::Mat source(height, width, CV_8UC4, const_cast<uint8_t*>(rgba.data()));
    cv::Mat bgra;
    cv::cvtColor(source, bgra, cv::COLOR_RGBA2BGRA);
    cv::flip(bgra, bgra, 0);  // image files start at the top row
    std::vector<uint8_t> png;
    try {
        if (!cv::imencode(".png", bgra, png)) png.clear();
    } catch (const cv::Exception& e) {
        LogError(std::string("ImageCodec::EncodePng(): ") + e.what());
        png.clear();
    }
    return png;
}

std::optional<DecodedImage> ImageCodec::Decode(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<DecodedImage> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("no image data");
    cv::Mat image;
    try {
        const cv::Mat input(1, int(bytes.size()), CV_8UC1, const_cast<uint8_t*>(bytes.data()));
        image = cv::imdecode(input, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        return fail(std::string("image could not be decoded: ") + e.what());
    }
    if (image.empty()) return fail("image could not be decoded");
    if (image.depth() == CV_16U) image.convertTo(image, CV_8U, 1.0 / 257.0);
    if (image.depth() != CV_8U) return fail("unsupported image depth");
    cv::Mat rgba;
    switch (image.channels()) {
        case 1:
            cv::cvtColor(image, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(image, rgba, cv::COLOR_BGR2RGBA);
            break;
        case 4:
            cv::cvtColor(image, rgba, cv::COLOR_BGRA2RGBA);
            break;
        default:
            return fail("unsupported channel count " + std::to_string(image.channels()));
    }
    cv::flip(rgba, rgba, 0);
    DecodedImage out;
    out.width = rgba.cols;
    out.height = rgba.rows;
    out.rgba.assign(rgba.data, rgba.data + rgba.total() * 4);
    return out;
}

}  // namespace engine
