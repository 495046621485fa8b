// A camera of our own for machines without one: it renders what a phone held at the
// gyroscope's attitude would see of a landscape (sky with haze towards the horizon, the
// horizon line, textured flat ground 1.6 m below the eye, drifting clouds), with the
// same field-of-view model as the feed: focal length in pixels = the frame's longer side,
// principal point at the centre. Its horizon is where the virtual camera's is.
#pragma once

#include <opencv2/core/mat.hpp>

#include "engine/core/math.h"

namespace engine {

class SyntheticCamera {
public:
    /// Eye height above the ground, in metres (scene units).
    static constexpr float kEyeHeight = 1.6f;

    /// A camera of `width` x `height` pixels (sizes below 1 become 1).
    SyntheticCamera(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    /// Focal length in pixels: the frame's longer side.
    float focalLength() const { return focal_; }

    /// The virtual camera's rotation for a gyroscope attitude (x, y, z, w): the attitude
    /// mirrored into the scene's frame, (-x, -y, z, w), turned by +90 degrees about x.
    static Quaternion ViewRotation(const Quaternion& attitude);

    /// Renders the view for `attitude` at engine frame `frame` (which moves the clouds)
    /// into `out`, made width x height CV_8UC4 (RGBA, rows top-first) when it is not.
    /// The same arguments give the same pixels.
    void Render(const Quaternion& attitude, long long frame, cv::Mat& out) const;

private:
    int width_, height_;
    float focal_;
};

}  // namespace engine
