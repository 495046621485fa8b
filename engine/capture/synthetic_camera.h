// A camera of our own for machines without one: it renders what a phone held at the
// gyroscope's attitude would see of a landscape (sky with haze towards the horizon, the
// horizon line, textured flat ground 1.6 m below the eye, drifting clouds), with the
// same field-of-view model as the feed: focal length in pixels = the frame's longer side,
// principal point at the centre. Its horizon is where the virtual camera's is.
// The landscape is seen from one place, so it is worked out once, as a panorama around the
// eye; a picture is that panorama looked up along each pixel's ray.
#pragma once

#include <memory>
#include <opencv2/core/mat.hpp>

#include "engine/core/math.h"

namespace engine {

class SyntheticCamera {
public:
    /// Eye height above the ground, in metres (scene units).
    static constexpr float kEyeHeight = 1.6f;

    /// A camera of `width` x `height` pixels (sizes below 1 become 1).
    SyntheticCamera(int width, int height);
    ~SyntheticCamera();
    SyntheticCamera(SyntheticCamera&&) noexcept;
    SyntheticCamera& operator=(SyntheticCamera&&) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Focal length in pixels: the frame's longer side.
    float focalLength() const { return focal_; }

    /// The virtual camera's rotation for a gyroscope attitude (x, y, z, w): the attitude
    /// mirrored into the scene's frame, (-x, -y, z, w), turned by +90 degrees about x.
    static Quaternion ViewRotation(const Quaternion& attitude);

    /// Renders the view for `attitude` at engine frame `frame` (which moves the clouds)
    /// into `out`, made width x height CV_8UC4 (RGBA, rows top-first) when it is not: the
    /// half-size picture scaled up (engine/render/half_size_picture.h). The same arguments
    /// give the same pixels. Not for two threads at once.
    void Render(const Quaternion& attitude, long long frame, cv::Mat& out) const;
    /// The same into a picture of its own, which the next call changes in place unless a
    /// header of it (a cv::Mat copy) is still held then: that one keeps its picture.
    const cv::Mat& Render(const Quaternion& attitude, long long frame) const;
    /// The picture at half size (HalfSide of each side), as it is worked out: a lookup in
    /// the panorama (the clouds turn slowly about the zenith, frame by frame), so that a
    /// stand-in for a camera costs about what a camera's picture costs to take in. Its own,
    /// like Render's (and changed by Render too).
    const cv::Mat& RenderHalfSize(const Quaternion& attitude, long long frame) const;
    /// Works out the panorama and the rays for `attitude` ahead of the first Render (the
    /// panorama is the costly part); it may run on another thread while nothing else uses
    /// this camera.
    void PrepareFor(const Quaternion& attitude) const;

    /// The panorama's size in texels for a camera of this focal length: columns around the
    /// horizon and rows from the zenith to the nadir.
    static int PanoramaColumns(float focalLength);
    static int PanoramaRows(float focalLength);

private:
    struct Cache;
    void Prepare(const Quaternion& attitude) const;
    void MakeTiles() const;  // the panorama's tiles this frame reads, where not made yet
    void Draw(int first, int last) const;  // rows of the small picture (see Cache)

    int width_, height_;
    float focal_;
    // The panorama and what the last attitude gave: kept between calls, which otherwise
    // change nothing.
    mutable std::unique_ptr<Cache> cache_;
};

}  // namespace engine
