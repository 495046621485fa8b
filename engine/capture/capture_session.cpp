#include "engine/capture/capture_session.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

#include "engine/capture/frame_fit.h"
#include "engine/capture/video_sources.h"
#include "engine/core/log.h"

namespace engine {

/// What the main thread and the capture thread share; the thread holds it too, so a thread
/// stuck in a device call can be left to end on its own without touching freed memory.
struct CaptureSession::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    cv::Mat back;          // written by the thread while `busy`, swapped by the main thread
    cv::Size size;         // fixed by the first picture
    bool ready = false;    // `back` holds a frame not yet taken
    bool busy = false;     // the thread is writing `back`
    bool wantNext = true;  // paced: the thread may read the next picture
    bool stop = false;
    bool opened = false;
    bool exited = false;
    double rate = 0;
    std::string description;
    std::optional<CaptureError> failure;
};

namespace {

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::duration<double> Seconds(double s) {
    return std::chrono::duration<double>(s > 0 ? s : 0);
}

}  // namespace

void CaptureSession::RunWorker(std::shared_ptr<Shared> s, std::unique_ptr<FrameSource> source,
                               CaptureRequest request) {
    auto finish = [&](std::optional<CaptureError> failure) {
        source.reset();  // the device is closed before anyone hears of the end
        std::lock_guard lock(s->mutex);
        if (failure && !s->stop) s->failure = std::move(failure);
        s->busy = false;
        s->exited = true;
        s->changed.notify_all();
    };
    if (auto e = source->Open()) return finish(std::move(e));
    const bool paced = source->paced();
    {
        std::lock_guard lock(s->mutex);
        s->opened = true;
        s->rate = source->pacedRate();
        s->description = source->description();
        s->changed.notify_all();
    }
    cv::Mat picture, scratch;
    for (;;) {
        {
            std::unique_lock lock(s->mutex);
            if (paced) s->changed.wait(lock, [&] { return s->stop || s->wantNext; });
            if (s->stop) break;
        }
        std::string why;
        const ReadStatus status = source->Read(picture, why);
        if (status == ReadStatus::NotYet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (status == ReadStatus::Broken)
            return finish(CaptureError{CaptureErrorCode::Unspecified, why});
        {
            std::lock_guard lock(s->mutex);
            if (s->stop) break;
            if (s->size.empty()) s->size = FittedFrameSize(picture.size(), request);
            s->back.create(s->size, CV_8UC4);  // allocates only for the first two frames
            s->busy = true;
        }
        const bool fitted = FitPicture(picture, s->back, scratch);
        if (!fitted)
            return finish(
                CaptureError{CaptureErrorCode::Unspecified,
                             s->description + " gave a picture of a kind that cannot be shown"});
        std::lock_guard lock(s->mutex);
        s->busy = false;
        s->ready = true;
        s->wantNext = false;
        s->changed.notify_all();
    }
    finish(std::nullopt);
}

CaptureSession::CaptureSession(std::string sourceName, CaptureRequest request,
                               double timeoutSeconds, FrameSourceFactory factory)
    : sourceName_(std::move(sourceName)),
      request_(request),
      timeout_(timeoutSeconds),
      factory_(std::move(factory)) {}

CaptureSession::~CaptureSession() {
    EndWorker();
}

std::string CaptureSession::description() const {
    return description_;
}

void CaptureSession::UseSynthetic() {
    synthetic_.emplace(request_.orientedWidth(), request_.orientedHeight());
    description_ = "the synthetic camera";
}

void CaptureSession::Start() {
    if (running_) return;
    running_ = true;
    pending_.reset();
    startedAt_ = WallSeconds();
    if (synthetic_) return;  // a restart after Stop: nothing to open

    std::unique_ptr<FrameSource> source;
    if (factory_) source = factory_(sourceName_, request_);
    if (!source) {
        if (sourceName_ == "synthetic") {
            UseSynthetic();
            return;
        }
        if (sourceName_ == "auto") {
            if (PresentCaptureDevices().empty()) {
                LogInfo("CameraCapture: no capture device; using the synthetic camera");
                UseSynthetic();
                return;
            }
            source = MakeDeviceSource(-1, request_);
        } else if (sourceName_.rfind("device:", 0) == 0) {
            int index = -1;
            try {
                index = std::stoi(sourceName_.substr(7));
            } catch (const std::exception&) {
                index = -1;
            }
            // A device node that is not there fails at once, in the next frame.
            std::error_code ec;
            if (index < 0 || !std::filesystem::exists("/dev/video" + std::to_string(index), ec)) {
                pending_ = CaptureError{CaptureErrorCode::NoCameraDevice,
                                        "no capture device for '" + sourceName_ + "'"};
                running_ = false;
                return;
            }
            source = MakeDeviceSource(index, request_);
        } else if (sourceName_.rfind("file:", 0) == 0 && sourceName_.size() > 5) {
            source = MakeFileSource(sourceName_.substr(5), request_);
        } else {
            pending_ = CaptureError{CaptureErrorCode::Unspecified,
                                    "unknown camera source '" + sourceName_ + "'"};
            running_ = false;
            return;
        }
    }
    StartWorker(std::move(source));
}

void CaptureSession::StartWorker(std::unique_ptr<FrameSource> source) {
    if (worker_.joinable()) EndWorker();  // one capture thread at a time
    auto shared = std::make_shared<Shared>();
    // A restart keeps the frame size and, when the last thread ended cleanly, its buffer.
    if (shared_) {
        std::lock_guard lock(shared_->mutex);
        shared->size = shared_->size;
        if (shared_->exited) shared->back = std::move(shared_->back);
    }
    if (initialised_) shared->size = front_.size();
    shared_ = std::move(shared);
    waitForFrames_ = source->paced();
    worker_ = std::thread(RunWorker, shared_, std::move(source), request_);
}

void CaptureSession::EndWorker() {
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->changed.notify_all();
    }
    if (!worker_.joinable()) return;
    bool exited = false;
    {
        std::unique_lock lock(shared_->mutex);
        exited = shared_->changed.wait_for(lock, Seconds(2), [&] { return shared_->exited; });
    }
    if (exited) {
        worker_.join();
    } else {
        // A device call that does not return: the thread keeps its own share of the state.
        worker_.detach();
        LogWarning("CameraCapture: the capture thread did not stop in time; it ends on its own");
    }
}

void CaptureSession::Stop() {
    if (!running_) return;
    running_ = false;
    EndWorker();
}

CaptureSession::Poll CaptureSession::Update(double engineTime, bool playing,
                                            const Quaternion& attitude) {
    if (pending_) {
        Poll p;
        p.error = std::move(pending_);
        pending_.reset();
        return p;
    }
    if (!running_) return {};
    if (synthetic_) return UpdateSynthetic(playing, attitude);
    Poll p = UpdateWorker(engineTime, playing);
    if (p.error && p.error->code == CaptureErrorCode::NoCameraDevice && sourceName_ == "auto" &&
        !initialised_) {
        LogInfo("CameraCapture: " + p.error->message + "; using the synthetic camera");
        UseSynthetic();
        running_ = true;
        return UpdateSynthetic(playing, attitude);
    }
    return p;
}

CaptureSession::Poll CaptureSession::UpdateSynthetic(bool playing, const Quaternion& attitude) {
    Poll p;
    const long long frame = syntheticFrames_++;
    if (initialised_ && !playing) return p;
    synthetic_->Render(attitude, frame, syntheticBack_);
    std::swap(front_, syntheticBack_);
    p.newFrame = true;
    if (!initialised_) p.firstFrame = initialised_ = true;
    return p;
}

CaptureSession::Poll CaptureSession::UpdateWorker(double engineTime, bool playing) {
    Poll p;
    std::unique_lock lock(shared_->mutex);
    Shared& s = *shared_;
    auto frameReady = [&] { return (s.ready && !s.busy) || s.failure || s.exited; };
    auto fail = [&](CaptureError error) {
        lock.unlock();
        running_ = false;
        EndWorker();
        p.error = std::move(error);
        return p;
    };
    auto take = [&] {
        std::swap(front_, s.back);
        s.ready = false;
        s.wantNext = true;
        s.changed.notify_all();
        p.newFrame = true;
    };

    const bool due =
        !initialised_ || (playing && (!waitForFrames_ || engineTime + 1e-6 >= nextDue_));
    if (!due) return s.failure ? fail(*s.failure) : p;
    // A paced source is waited for (up to the time-out), so a file plays the same every run.
    if (waitForFrames_) {
        const double left = initialised_ ? timeout_ : timeout_ - (WallSeconds() - startedAt_);
        s.changed.wait_for(lock, Seconds(left), frameReady);
    }
    // A picture that came before the source broke is shown first; the failure follows in the
    // next frame, so a stream that breaks at once still initialises.
    if (s.failure && !(s.ready && !s.busy)) return fail(*s.failure);
    if (s.ready && !s.busy) {
        take();
        if (!initialised_) {
            initialised_ = true;
            description_ = s.description;
            paced_ = waitForFrames_ && s.rate > 0 ? s.rate : 0;
            p.firstFrame = true;
            nextDue_ = engineTime;
        }
        if (paced_ > 0) {
            nextDue_ += 1 / paced_;
            if (nextDue_ <= engineTime) nextDue_ = engineTime + 1 / paced_;
        }
        return p;
    }
    if (s.exited)
        return fail({CaptureErrorCode::Unspecified, s.description + " ended without a picture"});
    const bool late = initialised_ ? waitForFrames_ : WallSeconds() - startedAt_ > timeout_;
    if (late) {
        const std::string what = s.description.empty() ? sourceName_ : s.description;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout_);
        return fail(
            {CaptureErrorCode::Timeout, what + " gave no picture within " + seconds + " s"});
    }
    return p;
}

}  // namespace engine
