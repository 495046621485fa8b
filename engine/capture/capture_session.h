// One capture from Initialize to Dispose: the named source, the capture thread
// for devices and files, and the two frame buffers. The main thread polls it once a frame,
// before the frame's updates, and only it raises events from what a poll reports.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/capture/direct_camera.h"
#include "engine/capture/frame_source.h"
#include "engine/capture/synthetic_camera.h"
#include "engine/core/math.h"

namespace engine {

class Texture2D;

/// Makes a source for a source name; tests use it to stand in for devices.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const std::string& sourceName,
                                                                      const CaptureRequest&)>;

class CaptureSession {
public:
    /// A session for `sourceName` ("auto", "synthetic", "device:N" or "file:PATH"); a first-frame
    /// time-out of `timeoutSeconds`. `factory`, when set, makes the device and file sources.
    /// `repeatable`: a file's frames are waited for as they fall due, so that a run on a fixed
    /// clock shows the same frames every time (otherwise the caller never waits).
    /// `direct`, when set, makes the direct camera in place of the platform's.
    CaptureSession(std::string sourceName, CaptureRequest request, double timeoutSeconds,
                   FrameSourceFactory factory, bool repeatable = true,
                   DirectCameraFactory direct = {});
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    /// Opens the source in the background (again after Stop or a failure).
    void Start();
    /// Closes the source and tells the capture thread to end, without waiting for it; the
    /// last frame stays.
    void Stop();
    /// True from Start until Stop or a failure.
    bool running() const { return running_; }

    struct Poll {
        bool firstFrame = false;  ///< the first frame arrived (the session is initialised)
        bool newFrame = false;    ///< a new frame is current
        std::optional<CaptureError> error;
    };
    /// Takes the newest frame when one is due: always the first, later ones while `playing`.
    /// `engineTime` paces files and the synthetic camera, which renders the view for
    /// `attitude` at the requested rate, and at once when the attitude changed.
    Poll Update(double engineTime, bool playing, const Quaternion& attitude);

    /// The current frame (empty before the first). A direct camera's frame has its size but
    /// not its pixels (they are on the GPU): CopyFrameTo puts them into a texture. The
    /// synthetic camera's is made from its half-size picture here, when first asked for.
    const cv::Mat& frame() const;
    /// The current frame's size (0 x 0 before the first), without making its pixels.
    cv::Size frameSize() const;
    /// The current frame into `texture` (of the frame's size, RGBA32), upright: the
    /// direct camera's upload, else the frame's rows reversed into the texture's CPU copy and
    /// uploaded. False (and a log line) when it does not fit.
    bool CopyFrameTo(Texture2D& texture);
    /// What the frames come from, for the log.
    std::string description() const;
    bool initialised() const { return initialised_; }

    /// Waits up to `seconds` for the capture threads told to stop, then leaves the rest to
    /// end on their own (the end of a run).
    static void EndRetiredThreads(double seconds);

    struct Shared;

private:
    static void RunWorker(std::shared_ptr<Shared> s, std::unique_ptr<FrameSource> source,
                          CaptureRequest request);
    static std::optional<CaptureError> Capture(Shared& s, FrameSource& source,
                                               const CaptureRequest& request);
    static bool Exited(Shared& s);
    static void ReapRetired(std::vector<std::pair<std::thread, std::shared_ptr<Shared>>>& list);
    static bool WaitForRetired(const Shared& self, double seconds);
    void StartWorker(std::unique_ptr<FrameSource> source);
    void EndWorker();
    Poll UpdateSynthetic(double engineTime, bool playing, const Quaternion& attitude);
    Poll UpdateWorker(double engineTime, bool playing);
    Poll UpdateDirect(bool playing);
    void UseSynthetic();
    /// Waits for the synthetic camera's work begun ahead, if any.
    void FinishSyntheticAhead();

    std::string sourceName_;
    CaptureRequest request_;
    double timeout_;
    FrameSourceFactory factory_;
    DirectCameraFactory directFactory_;

    // The synthetic camera's first view, worked out on a worker while the frame that started
    // the session is drawn; the camera is not touched until it is done.
    std::future<void> syntheticAhead_;
    // The main thread's; the worker's back buffer lives in shared_. For the synthetic camera
    // it is made from small_ when asked for (frontStale_ until then).
    mutable cv::Mat front_;
    cv::Mat small_;  // the synthetic camera's picture at half size
    mutable bool frontStale_ = false;
    mutable std::vector<uint16_t> scaleRow_;  // the scale-up's scratch
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    std::optional<CaptureError> pending_;  // a failure found by Start, reported by Update
    std::optional<SyntheticCamera> synthetic_;
    std::unique_ptr<DirectCamera> direct_;
    long long directPictures_ = 0;  // the direct camera's pictures already shown
    bool directOpen_ = false;       // it said it is running (the first picture is awaited)
    long long syntheticFrames_ = 0;
    Quaternion syntheticAttitude_;  // the attitude of the last synthetic picture

    bool running_ = false;
    bool initialised_ = false;
    bool repeatable_ = true;
    bool waitForFrames_ = false;  // paced source: the frame loop waits for each due frame
    bool stillShown_ = false;     // the one picture of a still source is current
    double dueSince_ = 0;         // wall-clock seconds since a due frame has been missing
    double paced_ = 0;            // pictures per second by the engine's clock, 0 when free-running
    double nextDue_ = 0;          // engine time of the next paced frame
    double startedAt_ = 0;        // wall-clock seconds at Start
    std::string description_;
};

}  // namespace engine
