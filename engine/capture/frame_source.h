// A source of camera pictures as the capture component sees it: what it is asked for, how
// it fails, and how it reads. Device and file sources run on the capture thread.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>

namespace cv {
class Mat;
}

namespace engine {

/// Why a capture could not start or went on no longer.
enum class CaptureErrorCode { Unspecified, NoCameraDevice, Timeout };

/// The code's name as data files spell it ("NoCameraDevice").
const char* ToString(CaptureErrorCode code);

struct CaptureError {
    CaptureErrorCode code = CaptureErrorCode::Unspecified;
    std::string message;
};

/// What the capture component asks of a source.
struct CaptureRequest {
    bool frontFacing = false;
    int width = 1280;
    int height = 720;
    float fps = 30;
    /// The screen is at least as tall as it is wide: frames are to be portrait.
    bool portraitScreen = true;
    /// The screen's size in pixels (0: not known): frames are never larger than it shows.
    int screenWidth = 0;
    int screenHeight = 0;

    /// The requested size turned to the screen's orientation.
    int orientedWidth() const;
    int orientedHeight() const;
};

enum class ReadStatus {
    Frame,   ///< a new picture was read
    NotYet,  ///< none yet; ask again
    Broken   ///< the stream ended for good
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    /// Opens the source; the error on failure.
    virtual std::optional<CaptureError> Open() = 0;
    /// The next picture as decoded (8-bit grey, BGR or BGRA, any size) into `picture`,
    /// whose storage may be reused; on Broken, `why` says what happened.
    virtual ReadStatus Read(cv::Mat& picture, std::string& why) = 0;
    /// True for a source whose pictures the frame loop takes at pacedRate() by the engine's
    /// clock, waiting for each (files, so that runs repeat exactly); false for one that
    /// delivers as pictures come (devices).
    virtual bool paced() const { return false; }
    /// Pictures per second of a paced source, known once it is open.
    virtual double pacedRate() const { return 0; }
    /// True for a source of one unchanging picture: its first picture is its last.
    virtual bool still() const { return false; }
    /// Called before Open, on the capture thread: a long Open or Read may look at `stop` and
    /// end early (with an error) once another thread raises it.
    virtual void WatchStop(const std::atomic<bool>& stop) { (void)stop; }
    /// The size of the last picture read as the source holds it, when it was scaled down on
    /// the way (a video's frame); else nothing, and the picture's own size is it.
    virtual std::optional<std::pair<int, int>> heldSize() const { return std::nullopt; }
    /// Something worth a line in the log that is no failure (a part of a file that is left
    /// out), said once; taken, and so cleared, after each Read.
    virtual std::string TakeNotice() { return {}; }
    /// What it reads from, for the log ("/dev/video0", a file name).
    virtual std::string description() const = 0;
};

}  // namespace engine
