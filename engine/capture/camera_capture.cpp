/*
 * Turns a capture session into component state and events. Initialize() builds a session from the
 * process-wide settings and the component's requested fields, and adds a hook to the world's Input
 * phase. That hook runs PollFrame() each frame, which updates the session and turns its answer
 * into flags, log lines and events. A session exists from Initialize() on, but initialized_
 * becomes true only with the first frame, and much of the code depends on that gap.
 */
#include "engine/capture/camera_capture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {

constexpr double kDefaultTimeout = 5;

// Shared by all components. Initialize() hands these values to the session it makes; calling a
// setter restarts nothing.
struct Settings {
    std::string source = "auto";
    double timeout = kDefaultTimeout;
    FrameSourceFactory factory;
    DirectCameraFactory direct;
    bool repeatable = true;
};

Settings& CurrentSettings() {
    static Settings settings;
    return settings;
}

}  // namespace

const char* ToString(CaptureErrorCode code) {
    switch (code) {
        case CaptureErrorCode::NoCameraDevice:
            return "NoCameraDevice";
        case CaptureErrorCode::Timeout:
            return "Timeout";
        case CaptureErrorCode::Unspecified:
            // Leaves the switch for the last return, which also serves a value outside the enum.
            break;
    }
    return "Unspecified";
}

CameraCapture::~CameraCapture() {
    session_.reset();  // quietly: ends the capture thread and closes the camera
    RemoveHook();
}

void CameraCapture::SetSource(std::string sourceName) {
    CurrentSettings().source = std::move(sourceName);
}

const std::string& CameraCapture::source() {
    return CurrentSettings().source;
}

void CameraCapture::SetTimeout(double seconds) {
    // The comparison is false for NaN as well, so 0, -1 and NaN all give 5 seconds.
    CurrentSettings().timeout = seconds > 0 ? seconds : kDefaultTimeout;
}

void CameraCapture::SetSourceFactory(FrameSourceFactory factory) {
    CurrentSettings().factory = std::move(factory);
}

void CameraCapture::SetDirectCameraFactory(DirectCameraFactory factory) {
    CurrentSettings().direct = std::move(factory);
}

void CameraCapture::SetRepeatable(bool repeatable) {
    CurrentSettings().repeatable = repeatable;
}

void CameraCapture::ResetSettings() {
    CurrentSettings() = Settings{};
    // The end of a run: capture threads still ending are given a moment, not a whole run.
    CaptureSession::EndRetiredThreads(2);
}

CaptureRequest CameraCapture::MakeRequest() const {
    CaptureRequest r;
    r.frontFacing = requestedIsFrontFacing;
    // Width and height stand or fall together: 1920x0 drops the 1920 too, and the request keeps
    // its own default size.
    if (requestedWidth >= 1 && requestedHeight >= 1 && requestedWidth <= 8192 &&
        requestedHeight <= 8192) {
        r.width = requestedWidth;
        r.height = requestedHeight;
    } else {
        LogWarning("CameraCapture::Initialize(): requested size " + std::to_string(requestedWidth) +
                   "x" + std::to_string(requestedHeight) +
                   " is not a frame size; 1280x720 is used");
    }
    if (std::isfinite(requestedFPS) && requestedFPS > 0) {
        r.fps = requestedFPS;
    } else {
        LogWarning("CameraCapture::Initialize(): requested rate " + std::to_string(requestedFPS) +
                   " is not a frame rate; 30 is used");
    }
    // A square screen counts as portrait: 1080x1080 gives true.
    r.portraitScreen = Screen::height() >= Screen::width();
    r.screenWidth = Screen::width();
    r.screenHeight = Screen::height();
    return r;
}

void CameraCapture::Initialize() {
    // Either flag alone is reason to clean up: a session still waiting for its first frame has
    // initialized_ false.
    if (session_ || initialized_) Dispose();
    World* world = World::Current();
    if (!world) {
        LogError("CameraCapture::Initialize(): no world is running");
        return;
    }
    // The hook outlives Dispose(), so initialising again in the same world reuses it instead of
    // polling twice a frame. A different world needs its own.
    if (!hook_ || hookWorld_ != world) {
        RemoveHook();
        // The world's input hook runs first, so the frame's attitude is already set.
        Ref<CameraCapture> self(this);
        // The hook can remain in its world after this component is gone, because RemoveHook()
        // leaves a world that is not current alone. Hence the lookup on each call instead of a
        // plain pointer.
        hook_ = world->AddHook(World::Phase::Input, [self] {
            if (CameraCapture* c = self.Get()) c->PollFrame();
        });
        hookWorld_ = world;
    }
    const Settings& settings = CurrentSettings();
    session_ =
        std::make_unique<CaptureSession>(settings.source, MakeRequest(), settings.timeout,
                                         settings.factory, settings.repeatable, settings.direct);
    session_->Start();
    // Set before any frame has come; IsPlaying() still says false until PollFrame() sets
    // initialized_.
    playing_ = true;
}

void CameraCapture::Play() {
    if (!session_) {
        LogWarning("CameraCapture::Play(): not initialised");
        return;
    }
    // After Pause() the session may still be running, and then only the flag changes; after Stop()
    // it has to be started again.
    if (!session_->running()) session_->Start();
    playing_ = true;
}

void CameraCapture::Pause() {
    if (!session_) {
        LogWarning("CameraCapture::Pause(): not initialised");
        return;
    }
    // The session is not stopped here: PollFrame() goes on updating it and passes this flag along.
    playing_ = false;
}

void CameraCapture::Stop() {
    if (!session_) return;
    playing_ = false;
    session_->Stop();
}

void CameraCapture::Dispose() {
    // Read before the reset below clears it. A session that never gave a frame therefore ends
    // without a log line or onDisposed, and a second Dispose() does nothing more.
    const bool wasInitialized = initialized_;
    session_.reset();
    initialized_ = playing_ = updated_ = false;
    if (!wasInitialized) return;
    LogInfo("CameraCapture: disposed");
    onDisposed.Invoke();  // last: a listener may destroy this component
}

bool CameraCapture::IsPlaying() const {
    return initialized_ && playing_ && session_ && session_->running();
}

const cv::Mat& CameraCapture::GetMat() const {
    // Gives callers an empty matrix to refer to while there is no session.
    static const cv::Mat none;
    return session_ ? session_->frame() : none;
}

cv::Size CameraCapture::GetFrameSize() const {
    return session_ ? session_->frameSize() : cv::Size();
}

bool CameraCapture::CopyFrameTo(Texture2D& texture) const {
    // An empty size covers the time between Initialize() and the first frame.
    if (!session_ || session_->frameSize().empty()) {
        LogWarning("CameraCapture::CopyFrameTo(): no frame yet");
        return false;
    }
    return session_->CopyFrameTo(texture);
}

void CameraCapture::OnDestroy() {
    Dispose();
}

void CameraCapture::RemoveHook() {
    // Only in the world that holds the hook: a world being torn down still holds it.
    if (hook_ && hookWorld_ && World::Current() == hookWorld_) hookWorld_->RemoveHook(hook_);
    // Forgotten even when the world was not current, so the next Initialize() adds a new hook.
    hook_ = 0;
    hookWorld_ = nullptr;
}

void CameraCapture::PollFrame() {
    // Cleared before anything else, so a frame counts as new only until the next poll.
    updated_ = false;
    if (!session_) return;
    const CaptureSession::Poll p =
        session_->Update(Time::timeAsDouble(), playing_, Input::gyro().attitude());
    if (p.error) {
        const ErrorCode code = p.error->code;
        LogWarning("CameraCapture: " + p.error->message + " (" + ToString(code) + ")");
        if (initialized_) {
            playing_ = false;  // the last frame stays; Play tries again
        } else {
            // With no frame yet there is nothing to keep. Play() will only warn from here on; a
            // retry needs Initialize().
            session_.reset();
        }
        onErrorOccurred.Invoke(code);  // last: a listener may destroy this component
        return;
    }
    updated_ = p.newFrame;
    if (p.firstFrame) {
        // Set before the event, so a listener already finds the component initialised and the
        // frame size known.
        initialized_ = true;
        const cv::Size size = session_->frameSize();
        LogInfo("CameraCapture: " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                " frames from " + session_->description());
        onInitialized.Invoke();  // last: a listener may dispose or destroy
    }
}

void RegisterCaptureTypes() {
    // Later calls return at once, so the enum and the component are registered a single time.
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& registry = TypeRegistry::Get();
    registry.Enum<CaptureErrorCode>({{"Unspecified", int(CaptureErrorCode::Unspecified)},
                                     {"NoCameraDevice", int(CaptureErrorCode::NoCameraDevice)},
                                     {"Timeout", int(CaptureErrorCode::Timeout)}});
    registry.Component<CameraCapture>("CameraCapture")
        .Field("requestedIsFrontFacing", &CameraCapture::requestedIsFrontFacing)
        .Field("requestedWidth", &CameraCapture::requestedWidth)
        .Field("requestedHeight", &CameraCapture::requestedHeight)
        .Field("requestedFPS", &CameraCapture::requestedFPS)
        .Field("onInitialized", &CameraCapture::onInitialized)
        .Field("onDisposed", &CameraCapture::onDisposed)
        .Field("onErrorOccurred", &CameraCapture::onErrorOccurred)
        .Method("Initialize", &CameraCapture::Initialize)
        .Method("Play", &CameraCapture::Play)
        .Method("Pause", &CameraCapture::Pause)
        .Method("Stop", &CameraCapture::Stop)
        .Method("Dispose", &CameraCapture::Dispose);
}

}  // namespace engine
