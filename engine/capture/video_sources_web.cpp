// The browser's sources: the camera through getUserMedia (the page's script, web_host.js,
// opens the track and copies each new video frame here); no files. The capture thread never
// waits for the main thread: it asks the page asynchronously and reads what the page left.
#include <emscripten/emscripten.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "engine/capture/video_sources.h"

extern "C" {
// The page's side (web_host.js): run on the main thread, start and stop without waiting.
void ostrelle_page_camera_start(int token, int front, int width, int height, float fps);
void ostrelle_page_camera_stop(int token);
int ostrelle_page_camera_available();
}

namespace engine {
namespace {

/// What the page and the capture thread share about the one open camera.
struct Bridge {
    std::mutex mutex;
    std::condition_variable changed;
    int token = 0;  // the camera asked for last; answers for older ones are dropped
    bool answered = false;
    std::string error;  // the DOMException's name when the camera could not start
    std::string message;
    int width = 0, height = 0;
    std::vector<std::uint8_t> staging;  // the page writes here (main thread only)
    std::vector<std::uint8_t> latest;   // the newest whole frame, under the mutex
    long long serial = 0;
};

Bridge& TheBridge() {
    static Bridge bridge;
    return bridge;
}

class BrowserCameraSource : public FrameSource {
public:
    explicit BrowserCameraSource(CaptureRequest request) : request_(request) {}

    ~BrowserCameraSource() override {
        if (token_) ostrelle_page_camera_stop(token_);
    }

    std::optional<CaptureError> Open() override {
        Bridge& b = TheBridge();
        {
            std::lock_guard lock(b.mutex);
            token_ = ++b.token;
            b.answered = false;
            b.error.clear();
            b.serial = 0;
        }
        // The browser may ask the user first; a generous wait, since a person answers.
        ostrelle_page_camera_start(token_, request_.frontFacing ? 1 : 0, request_.orientedWidth(),
                                   request_.orientedHeight(), request_.fps);
        std::unique_lock lock(b.mutex);
        if (!b.changed.wait_for(lock, std::chrono::seconds(60), [&] { return b.answered; }))
            return CaptureError{CaptureErrorCode::Timeout, "the browser's camera did not answer"};
        if (b.error.empty()) {
            description_ = "the browser's camera (" + std::to_string(b.width) + "x" +
                           std::to_string(b.height) + ")";
            return std::nullopt;
        }
        // Denied and missing cameras are both "no camera" to the app.
        const bool none = b.error == "NotAllowedError" || b.error == "NotFoundError" ||
                          b.error == "OverconstrainedError" || b.error == "NotSupportedError" ||
                          b.error == "SecurityError";
        return CaptureError{
            none ? CaptureErrorCode::NoCameraDevice : CaptureErrorCode::Unspecified,
            "the browser's camera: " + b.error + (b.message.empty() ? "" : " (" + b.message + ")")};
    }

    ReadStatus Read(cv::Mat& picture, std::string& why) override {
        Bridge& b = TheBridge();
        std::lock_guard lock(b.mutex);
        if (b.token != token_) {
            why = "the browser's camera was taken by another capture";
            return ReadStatus::Broken;
        }
        if (!b.error.empty()) {
            why = "the browser's camera stopped: " + b.error;
            return ReadStatus::Broken;
        }
        if (b.serial == seen_ || b.latest.empty()) return ReadStatus::NotYet;
        seen_ = b.serial;
        const cv::Mat rgba(b.height, b.width, CV_8UC4, b.latest.data());
        cv::cvtColor(rgba, picture, cv::COLOR_RGBA2BGRA);
        return ReadStatus::Frame;
    }

    std::string description() const override { return description_; }

private:
    CaptureRequest request_;
    int token_ = 0;
    long long seen_ = 0;
    std::string description_ = "the browser's camera";
};

}  // namespace

std::vector<int> PresentCaptureDevices() {
    // The browser lists its cameras only after a permission; one that can be asked for counts.
    return ostrelle_page_camera_available() ? std::vector<int>{0} : std::vector<int>{};
}

std::unique_ptr<FrameSource> MakeDeviceSource(int, CaptureRequest request) {
    return std::make_unique<BrowserCameraSource>(request);
}

std::unique_ptr<FrameSource> MakeFileSource(std::filesystem::path file, CaptureRequest) {
    class NoFiles : public FrameSource {
    public:
        explicit NoFiles(std::filesystem::path f) : file_(std::move(f)) {}
        std::optional<CaptureError> Open() override {
            return CaptureError{CaptureErrorCode::NoCameraDevice,
                                "the browser build plays no camera files (" + file_.string() + ")"};
        }
        ReadStatus Read(cv::Mat&, std::string&) override { return ReadStatus::Broken; }
        std::string description() const override { return file_.string(); }

    private:
        std::filesystem::path file_;
    };
    return std::make_unique<NoFiles>(std::move(file));
}

std::vector<std::filesystem::path> VideoModuleCandidates() {
    return {};
}

}  // namespace engine

using engine::TheBridge;

extern "C" {

/// The page's answer to a camera start: the track's size, or the error's name and message.
EMSCRIPTEN_KEEPALIVE void ostrelle_camera_answer(int token, int width, int height,
                                                 const char* error, const char* message) {
    auto& b = TheBridge();
    std::lock_guard lock(b.mutex);
    if (token != b.token) return;
    b.answered = true;
    b.width = width;
    b.height = height;
    b.error = error ? error : "";
    b.message = message ? message : "";
    b.changed.notify_all();
}

/// Where the page writes the next frame, `width` x `height` RGBA with rows top-first.
EMSCRIPTEN_KEEPALIVE std::uint8_t* ostrelle_camera_staging(int width, int height) {
    auto& b = TheBridge();
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return nullptr;
    b.staging.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return b.staging.data();
}

/// The page wrote a whole frame into the staging buffer.
EMSCRIPTEN_KEEPALIVE void ostrelle_camera_frame(int token, int width, int height) {
    auto& b = TheBridge();
    std::lock_guard lock(b.mutex);
    if (token != b.token ||
        b.staging.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return;
    std::swap(b.staging, b.latest);
    b.width = width;
    b.height = height;
    ++b.serial;
}
}
