// A picture kept at half its size in each direction (a camera's stand-in renders so, and a
// texture may hold it so for the GPU to scale up when it samples), and the full picture
// made again from it on the CPU where its pixels are read.
#pragma once

#include <cstdint>
#include <vector>

namespace cv {
class Mat;
}

namespace engine {

/// The half size of a side: halved, rounded up (an odd side's last small pixel is half used).
constexpr int HalfSide(int side) {
    return (side + 1) / 2;
}

/// Rows [first, last) of `full` (CV_8UC4, made by the caller) from `small` (CV_8UC4, of
/// HalfSide of full's sides). Small pixel (i, j) is the point (2i + 1, 2j + 1) of the full
/// picture (pixel corners at whole numbers), so each full pixel mixes its four nearest small
/// ones 9:3:3:1, clamped at the edges: what a GPU's bilinear sampling of the small picture
/// stretched over the full one shows. For an even height the rows may run either way (top or
/// bottom first) as long as both pictures run alike. `row` is scratch, kept by the caller so
/// that a call allocates nothing.
void ScaleUpHalfSize(const cv::Mat& small, cv::Mat& full, int first, int last,
                     std::vector<uint16_t>& row);

}  // namespace engine
