// The camera screen's live picture: shows the capture component's frames on this object's
// quad (drawn by the orthographic main camera) and gives arCamera, the perspective camera
// that draws the mountain, the vertical field of view of the part of the picture the
// screen shows, so the mountain appears at the size the phone's camera would see it.
#pragma once

#include <memory>
#include <opencv2/core/mat.hpp>
#include <optional>

#include "engine/capture/camera_capture.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {
class Camera;
class Texture2D;
}  // namespace engine

class OpenCVTest : public engine::Behaviour {
public:
    /// Set in the scene: the perspective camera that draws the mountain.
    engine::Ref<engine::Camera> arCamera;
    /// The current picture (RGBA, 8 bits a channel, no mipmaps); exists from initialisation
    /// to disposal and belongs to this component.
    std::shared_ptr<engine::Texture2D> texture;
    /// The capture component on this object, found when this component starts.
    engine::Ref<engine::CameraCapture> cameraCapture;

    OpenCVTest() = default;

    /// True between a completed calibration and the next disposal.
    bool IsInitialized() const { return isInitialized; }
    /// The camera's last error, from the error event until a picture arrives.
    std::optional<engine::CameraCapture::ErrorCode> feedError() const { return feedError_; }
    /// False before initialisation, else whether the feed plays.
    bool IsPlaying() const;
    /// Plays the feed when it is initialised and paused.
    void OnPlay();
    /// Pauses the feed when it is initialised and playing; the last frame stays on screen.
    void OnPause();

    // Bound in the scene to the capture component's events.
    void OnCameraFeedInitialized();
    void OnCameraFeedDisposed();
    void OnCameraFeedErrorOccurred(engine::CameraCapture::ErrorCode errorCode);

    /// The intrinsic matrix (3 x 3 doubles) of a frame of that size: focal length the longer
    /// side truncated to a whole number, principal point (width / 2, height / 2) computed in
    /// single precision.
    static cv::Mat CreateCameraMatrix(float width, float height);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine StartRoutin();
    void InitializeCalibraton(cv::Size frameSize);
    /// Scale, orthographic size and field of view for a frame of W x H on the current screen.
    void FitToScreen(int W, int H);
    /// Fits the picture again after the screen changed size, and asks the camera for frames
    /// of the new orientation once it is playing (a frozen picture keeps its frame).
    void FollowScreen();
    void DisposeCalibraton();

    bool isInitialized = false;
    std::optional<engine::CameraCapture::ErrorCode> feedError_;
    /// The screen size the picture was last fitted to.
    int fittedWidth_ = 0, fittedHeight_ = 0;
    /// Whether the screen was portrait when the camera was last asked for frames.
    bool requestedPortrait_ = true;
    /// True while this component opens the camera again for a turned screen.
    bool reopening_ = false;
};

void RegisterOpenCVTestTypes();
