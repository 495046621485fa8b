// A camera whose pictures go to the GPU without passing through memory of ours: the browser's
// video element is uploaded into the feed's texture by the browser itself. The capture session
// polls it on the main thread once a frame; its frames have a size but no pixels on the CPU.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/capture/frame_source.h"
#include "engine/render/graphics_device.h"

namespace engine {

class DirectCamera {
public:
    virtual ~DirectCamera() = default;

    /// Asks for the camera; the answer comes in a later Poll (a person may be asked first).
    virtual void Start() = 0;
    /// Lets the camera go.
    virtual void Stop() = 0;

    struct State {
        bool open = false;  ///< the camera is running (its first picture may still be to come)
        std::optional<CaptureError> error;  ///< it could not open, or stopped for good
        int width = 0, height = 0;          ///< the frame's size, once open
        long long pictures = 0;             ///< pictures so far: a change is a new picture
    };
    virtual State Poll() = 0;

    /// Writes the newest picture, upright, into `texture` (of the frame's size, RGBA8);
    /// false when it could not.
    virtual bool Upload(TextureHandle texture) = 0;
    /// What the pictures come from, for the log.
    virtual std::string description() const = 0;
};

/// The platform's direct camera for `request`, or null where it has none (every build but
/// the browser's).
std::unique_ptr<DirectCamera> MakeDirectCamera(const CaptureRequest& request);

/// Makes the direct camera in place of the platform's (tests).
using DirectCameraFactory = std::function<std::unique_ptr<DirectCamera>(const CaptureRequest&)>;

}  // namespace engine
