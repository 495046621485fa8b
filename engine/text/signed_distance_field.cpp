/*
 * Builds the field by thresholding the large coverage bitmap, measuring distances on both sides of
 * the edge at that resolution, then averaging down to the target size and mapping to bytes.
 * Working at the higher resolution places the edge more finely than the target pixels could.
 */
#include "engine/text/signed_distance_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace engine {
namespace {

// Plain division rounds towards zero, which is wrong for negative bearings: FloorDiv(-3, 2) is -2
// and CeilDiv(-3, 2) is -1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

GlyphBitmap BuildSignedDistanceField(const GlyphBitmap& coverage, int supersample, int spread) {
    GlyphBitmap out;
    const int ss = std::max(1, supersample);
    spread = std::max(1, spread);
    if (coverage.width <= 0 || coverage.height <= 0) {
        out.left = FloorDiv(coverage.left, ss);
        out.top = CeilDiv(coverage.top, ss);
        return out;
    }
    // Align the high-resolution canvas on the target pixel grid, so that each target pixel
    // is exactly an ss x ss block of it.
    const int left = FloorDiv(coverage.left, ss) - spread;
    // With left 3, width 5, ss 2 and spread 8, the field runs from 1 - 8 = -7 to 4 + 8 = 12, so it
    // is 19 wide. Vertically, top counts upwards, hence the swapped rounding.
    const int right = CeilDiv(coverage.left + coverage.width, ss) + spread;
    const int top = CeilDiv(coverage.top, ss) + spread;
    const int bottom = FloorDiv(coverage.top - coverage.height, ss) - spread;
    out.left = left;
    out.top = top;
    out.width = right - left;
    out.height = top - bottom;

    cv::Mat inside(out.height * ss, out.width * ss, CV_8U, cv::Scalar(0));
    // At least spread * ss, so the coverage lands within the canvas; in the example above, 3 + 14
    // = 17.
    const int offsetX = coverage.left - left * ss;
    const int offsetY = top * ss - coverage.top;
    for (int y = 0; y < coverage.height; ++y) {
        const uint8_t* src = coverage.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(coverage.width);
        uint8_t* dst = inside.ptr<uint8_t>(y + offsetY) + offsetX;
        for (int x = 0; x < coverage.width; ++x) dst[x] = src[x] >= 128 ? 255 : 0;
    }
    cv::Mat outside;
    cv::bitwise_not(inside, outside);
    // Exact Euclidean distances (in high-resolution pixels) from each pixel centre to the
    // nearest pixel of the other kind; half a pixel less puts the edge between them.
    cv::Mat toOutside, toInside;
    // distanceTransform measures to the nearest zero pixel, so each call gives useful values on
    // one side of the edge.
    cv::distanceTransform(inside, toOutside, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    cv::distanceTransform(outside, toInside, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    cv::Mat signedDistance(inside.size(), CV_32F);
    for (int y = 0; y < inside.rows; ++y) {
        const uint8_t* in = inside.ptr<uint8_t>(y);
        const float* a = toOutside.ptr<float>(y);
        const float* b = toInside.ptr<float>(y);
        float* d = signedDistance.ptr<float>(y);
        // Two pixels touching across the edge both have distance 1 and become 0.5 and -0.5,
        // putting zero midway.
        for (int x = 0; x < inside.cols; ++x) d[x] = in[x] ? a[x] - 0.5f : 0.5f - b[x];
    }
    cv::Mat field = signedDistance;
    if (ss > 1) cv::resize(signedDistance, field, cv::Size(out.width, out.height), 0, 0, cv::INTER_AREA);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // The averaged distances are still in high-resolution pixels, hence ss here. With spread 8 and
    // ss 2, a distance of 16 maps to 255 and -16 to 0; the clamp below handles anything farther.
    const float scale = 127.5f / (static_cast<float>(spread) * static_cast<float>(ss));
    for (int y = 0; y < out.height; ++y) {
        const float* d = field.ptr<float>(y);
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            const float v = 127.5f + d[x] * scale;
            dst[x] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return out;
}

}  // namespace engine
