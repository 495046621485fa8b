// The camera-capture component: opens the camera the program was told to use (a capture
// device, a video or image file, or the synthetic camera), delivers its frames as 8-bit
// RGBA matrices in the screen's orientation, and raises initialised, disposed and error
// events. Capture runs on a thread of its own; events and the new-frame flag are settled on
// the main thread at the start of each frame, before any Update.
#pragma once

#include <memory>
#include <opencv2/core/mat.hpp>
#include <string>

#include "engine/capture/capture_session.h"
#include "engine/capture/frame_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {

class Texture2D;
class World;

class CameraCapture : public Behaviour {
public:
    using ErrorCode = CaptureErrorCode;

    // Set in data; read by Initialize.
    bool requestedIsFrontFacing = false;
    int requestedWidth = 1280;
    int requestedHeight = 720;
    float requestedFPS = 30;

    /// The first frame is available.
    Event<> onInitialized;
    /// The camera was released after it had been initialised.
    Event<> onDisposed;
    /// The camera could not be opened, gave no frame in time, or its stream broke.
    Event<ErrorCode> onErrorOccurred;

    CameraCapture() = default;
    ~CameraCapture() override;

    /// Opens the camera in the background; a capture already open is disposed first. The
    /// initialised (or error) event follows in a later frame. Plays once initialised.
    void Initialize();
    /// Resumes delivering frames (reopening the camera after Stop).
    void Play();
    /// Stops delivering frames; the camera stays open and the last frame stays current.
    void Pause();
    /// Stops delivering frames and closes the camera; the last frame stays current.
    void Stop();
    /// Releases the camera and the frames; raises the disposed event if it was initialised.
    void Dispose();

    bool IsInitialized() const { return initialized_; }
    bool IsPlaying() const;
    /// True in a frame in which a new camera frame became current.
    bool DidUpdateThisFrame() const { return updated_; }
    /// The current frame: CV_8UC4 RGBA, rows top-first, in the screen's orientation, of one
    /// size from the initialised to the disposed event; empty before initialisation. The
    /// reference is this frame's: the next frame that becomes current (in a later frame's
    /// input step) replaces what it shows. A copy (a cv::Mat header sharing the pixels) may
    /// be kept as long as wanted: it keeps the picture it was taken from, as the capture then
    /// writes its next pictures into buffers of its own (the cost: one allocation).
    const cv::Mat& GetMat() const;
    /// The current frame's size (0 x 0 before initialisation), without making its pixels
    /// ready on the CPU: the synthetic camera makes its full picture only for GetMat.
    cv::Size GetFrameSize() const;
    /// Puts the current frame into `texture` (RGBA32, of the frame's size), upright: the
    /// frame's rows reversed into the texture's CPU copy and uploaded, or, for a camera whose
    /// pictures go straight to the GPU (the browser's, whose GetMat has the size but not the
    /// pixels), uploaded there by the platform. False (and a log line) when it does not fit
    /// or there is no frame.
    bool CopyFrameTo(Texture2D& texture) const;

    /// Which camera captures use: "auto" (the first capture device, else the synthetic
    /// camera), "synthetic", "device:N" or "file:PATH". The runtime sets it from --camera.
    static void SetSource(std::string sourceName);
    static const std::string& source();
    /// Seconds a camera may take to give its first frame (default 5).
    static void SetTimeout(double seconds);
    /// True (the default) on a fixed clock: a file's frames are waited for as they fall due,
    /// so that runs repeat exactly. False in a window: the frame loop never waits for one.
    static void SetRepeatable(bool repeatable);
    /// Tests: makes the sources in place of devices and files (null: the real ones).
    static void SetSourceFactory(FrameSourceFactory factory);
    /// Tests: makes the direct camera that "auto" takes where the platform has one (a
    /// browser's), in place of the platform's (null: the platform's, natively none).
    static void SetDirectCameraFactory(DirectCameraFactory factory);
    /// Back to "auto", the default time-out, repeatable frames and the real sources; capture
    /// threads still ending get two seconds to do so.
    static void ResetSettings();

protected:
    void OnDestroy() override;

private:
    void PollFrame();
    void RemoveHook();
    CaptureRequest MakeRequest() const;

    std::unique_ptr<CaptureSession> session_;
    World* hookWorld_ = nullptr;
    int hook_ = 0;
    bool initialized_ = false;
    bool playing_ = false;
    bool updated_ = false;
};

/// Registers CameraCapture and the names of its error codes.
void RegisterCaptureTypes();

}  // namespace engine
