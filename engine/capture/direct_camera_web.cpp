// The browser's camera: the page's script (web_host.js, web_page.js) opens a getUserMedia
// track into a video element and uploads each new video frame from it into the feed's
// texture; nothing of the picture passes through memory of ours. Everything here runs on the
// main thread, between frames.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/capture/direct_camera.h"
#include "engine/capture/frame_fit.h"
#include "engine/core/log.h"

extern "C" {
// The page's side (web_host.js).
void ostrelle_page_camera_start(int token, int front, int width, int height, float fps);
void ostrelle_page_camera_stop(int token);
/// [status (0 asked, 1 running, 2 failed), track width, track height, pictures so far]
void ostrelle_page_camera_state(int token, int* state);
/// The failure's DOMException name and message ("NotAllowedError\tPermission denied").
char* ostrelle_page_camera_error(int token);
int ostrelle_page_camera_upload(int token, int x, int y, int width, int height);
}

namespace engine {
namespace {

/// What a getUserMedia failure is to the app: a camera that is not there or may not be used,
/// or one that is there and failed.
CaptureErrorCode CodeOf(const std::string& name) {
    if (name == "NotAllowedError" || name == "NotFoundError" || name == "OverconstrainedError" ||
        name == "SecurityError" || name == "NotSupportedError" || name == "TypeError")
        return CaptureErrorCode::NoCameraDevice;
    return CaptureErrorCode::Unspecified;  // NotReadableError, AbortError, a failed play()
}

class PageCamera : public DirectCamera {
public:
    explicit PageCamera(const CaptureRequest& request) : request_(request) {}
    ~PageCamera() override { Stop(); }

    void Start() override {
        Stop();
        static int tokens = 0;
        token_ = ++tokens;
        frame_ = {};
        ostrelle_page_camera_start(token_, request_.frontFacing ? 1 : 0, request_.orientedWidth(),
                                   request_.orientedHeight(), request_.fps);
    }

    void Stop() override {
        if (token_) ostrelle_page_camera_stop(token_);
        token_ = 0;
    }

    State Poll() override {
        State s;
        if (!token_) return s;
        int page[4] = {0, 0, 0, 0};
        ostrelle_page_camera_state(token_, page);
        if (page[0] == 2) {
            char* raw = ostrelle_page_camera_error(token_);
            std::string error = raw ? raw : "";
            std::free(raw);
            const size_t tab = error.find('\t');
            const std::string name = error.substr(0, tab);
            const std::string message = tab == std::string::npos ? "" : error.substr(tab + 1);
            s.error = CaptureError{CodeOf(name), "the browser's camera: " + name +
                                                     (message.empty() ? "" : " (" + message + ")")};
            return s;
        }
        if (page[0] != 1 || page[1] < 1 || page[2] < 1) return s;
        s.open = true;
        track_ = cv::Size(page[1], page[2]);
        // The first picture fixes the frame: the track's, its centre cropped to the screen's
        // orientation, never scaled (the browser uploads it as it is).
        if (frame_.empty() && page[3] > 0) {
            frame_ = OrientedPictureSize(track_, request_);
            LogInfo("CameraCapture: the browser's camera gives " + std::to_string(track_.width) +
                    "x" + std::to_string(track_.height) + " pictures");
        }
        s.width = frame_.width;
        s.height = frame_.height;
        s.pictures = page[3];
        return s;
    }

    bool Upload(TextureHandle texture) override {
        if (!token_ || frame_.empty()) return false;
        // A track that changed its size mid-way (a phone turned) shows its centre at the
        // frame's size, when it is large enough, until the camera is opened anew.
        if (track_.width < frame_.width || track_.height < frame_.height) {
            if (!saidTooSmall_)
                LogWarning("CameraCapture: the browser's camera now gives " +
                           std::to_string(track_.width) + "x" + std::to_string(track_.height) +
                           " pictures, smaller than the " + std::to_string(frame_.width) + "x" +
                           std::to_string(frame_.height) + " frame; they are not shown");
            saidTooSmall_ = true;
            return false;
        }
        const int x = (track_.width - frame_.width) / 2;
        const int y = (track_.height - frame_.height) / 2;
        return GraphicsDevice::Current().WriteTextureNatively(texture, [&](unsigned) {
            return ostrelle_page_camera_upload(token_, x, y, frame_.width, frame_.height) != 0;
        });
    }

    std::string description() const override {
        return "the browser's camera (" + std::string(request_.frontFacing ? "front" : "back") +
               ")";
    }

private:
    CaptureRequest request_;
    int token_ = 0;
    cv::Size track_, frame_;
    bool saidTooSmall_ = false;
};

}  // namespace

std::unique_ptr<DirectCamera> MakeDirectCamera(const CaptureRequest& request) {
    return std::make_unique<PageCamera>(request);
}

}  // namespace engine
