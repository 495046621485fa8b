#include "engine/capture/capture_session.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/capture/frame_fit.h"
#include "engine/capture/video_sources.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/half_size_picture.h"
#include "engine/render/texture2d.h"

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
    std::atomic<bool> cancel{false};  // `stop` for the source's long calls, read without the lock
    bool opened = false;
    bool still = false;  // the source gives one picture: the first frame is the last
    bool exited = false;
    double rate = 0;
    std::string description;
    std::optional<CaptureError> failure;
};

namespace {

/// Seconds a browser's camera may take to be allowed (a person answers) and to start.
constexpr double kDirectAnswerSeconds = 60;

// A copy of the current frame kept past its frame (a cv::Mat header, as GetMat hands out)
// shares the pixels: a buffer so shared is left to its holders, and the next picture is
// written into a new one, so the kept copy never changes under them.
void LetGoIfKept(cv::Mat& buffer) {
    if (buffer.u && buffer.u->refcount > 1) buffer.release();
}

// The time-out's error, alike for every kind of source.
CaptureError NoPictureWithin(const std::string& what, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return {CaptureErrorCode::Timeout, what + " gave no picture within " + text + " s"};
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::duration<double> Seconds(double s) {
    return std::chrono::duration<double>(s > 0 ? s : 0);
}

}  // namespace

namespace {

// Threads told to stop that may not have ended yet. Nobody waits for them on the main thread;
// a new capture thread waits for them before it opens its source, so that no two decoders of
// one picture (or two readers of one device) run at once.
struct Retired {
    std::mutex mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<CaptureSession::Shared>>> threads;
};

Retired& RetiredThreads() {
    static Retired* retired = new Retired;  // never destroyed: threads may outlive statics
    return *retired;
}

}  // namespace

bool CaptureSession::Exited(Shared& s) {
    std::lock_guard lock(s.mutex);
    return s.exited;
}

void CaptureSession::ReapRetired(
    std::vector<std::pair<std::thread, std::shared_ptr<Shared>>>& list) {
    for (auto it = list.begin(); it != list.end();) {
        if (Exited(*it->second)) {
            it->first.join();  // it has left its loop: the join returns at once
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

bool CaptureSession::WaitForRetired(const Shared& self, double seconds) {
    const double until = WallSeconds() + seconds;
    for (;;) {
        bool running = false;
        {
            Retired& r = RetiredThreads();
            std::lock_guard lock(r.mutex);
            for (auto& [thread, shared] : r.threads)
                if (shared.get() != &self && !Exited(*shared)) running = true;
        }
        if (!running) return true;
        if (self.cancel.load() || WallSeconds() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CaptureSession::EndRetiredThreads(double seconds) {
    Retired& r = RetiredThreads();
    const double until = WallSeconds() + seconds;
    // The lock is let go between looks: a capture thread that is starting looks at the list
    // too, and must not be kept waiting for the whole time.
    for (;;) {
        {
            std::lock_guard lock(r.mutex);
            ReapRetired(r.threads);
            if (r.threads.empty()) return;
            if (WallSeconds() > until) {
                for (auto& [thread, shared] : r.threads) thread.detach();
                LogWarning("CameraCapture: " + std::to_string(r.threads.size()) +
                           " capture thread(s) did not stop in time; they end on their own");
                r.threads.clear();
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<CaptureError> CaptureSession::Capture(Shared& s, FrameSource& source,
                                                    const CaptureRequest& request) {
    if (auto e = source.Open()) return e;
    const bool paced = source.paced();
    {
        std::lock_guard lock(s.mutex);
        s.opened = true;
        s.still = source.still();
        s.rate = source.pacedRate();
        s.description = source.description();
        s.changed.notify_all();
    }
    cv::Mat picture, scratch;
    cv::Size last;
    std::set<std::array<int, 4>> said;  // the changes of size logged: from and to
    for (;;) {
        {
            std::unique_lock lock(s.mutex);
            if (paced) s.changed.wait(lock, [&] { return s.stop || s.wantNext; });
            if (s.stop) return std::nullopt;
        }
        std::string why;
        const ReadStatus status = source.Read(picture, why);
        if (std::string notice = source.TakeNotice(); !notice.empty())
            LogWarning("CameraCapture: " + notice);
        if (status == ReadStatus::NotYet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (status == ReadStatus::Broken) return CaptureError{CaptureErrorCode::Unspecified, why};
        // Sizes as the source holds them (a video's frame before it was scaled down).
        const auto held = source.heldSize();
        const cv::Size size = held ? cv::Size(held->first, held->second) : picture.size();
        if (size != last) {
            // The first picture fixes the frame's size; later ones of another size are fitted
            // to it, as a camera that changes its mode would be.
            if (last.empty()) {
                if (auto bad = UnshowablePictureSize(size))
                    return CaptureError{CaptureErrorCode::Unspecified, s.description + ": " + *bad};
            } else if (said.insert({last.width, last.height, size.width, size.height}).second) {
                // Each change is said once: a looping video makes the same ones every round.
                LogInfo("CameraCapture: " + s.description + " changed its pictures from " +
                        std::to_string(last.width) + "x" + std::to_string(last.height) + " to " +
                        std::to_string(size.width) + "x" + std::to_string(size.height) +
                        "; they are fitted to the frame");
            }
            last = size;
        }
        {
            std::lock_guard lock(s.mutex);
            if (s.stop) return std::nullopt;
            if (s.size.empty()) s.size = FittedFrameSize(picture.size(), request);
            s.back.create(s.size, CV_8UC4);  // allocates only for the first two frames
            s.busy = true;
        }
        if (!FitPicture(picture, s.back, scratch))
            return CaptureError{CaptureErrorCode::Unspecified,
                                s.description + " gave a picture of a kind that cannot be shown"};
        std::lock_guard lock(s.mutex);
        s.busy = false;
        s.ready = true;
        s.wantNext = false;
        s.changed.notify_all();
        if (s.still) return std::nullopt;  // shown once, converted once
    }
}

void CaptureSession::RunWorker(std::shared_ptr<Shared> s, std::unique_ptr<FrameSource> source,
                               CaptureRequest request) {
    std::optional<CaptureError> failure;
    // Nothing may leave this thread: a decoder's exception is the source's error.
    try {
        source->WatchStop(s->cancel);
        // A slow stopped thread may hold the previous visit's decoder; it ends soon, as a
        // cancelled decode does (a hung device is given up on after two seconds).
        WaitForRetired(*s, 2);
        if (!s->cancel.load()) failure = Capture(*s, *source, request);
    } catch (const std::exception& e) {
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        failure = CaptureError{CaptureErrorCode::Unspecified,
                               source->description() + " is not a readable picture (" + what + ")"};
    } catch (...) {
        failure = CaptureError{CaptureErrorCode::Unspecified,
                               source->description() + " is not a readable picture"};
    }
    try {
        source.reset();  // the device is closed before anyone hears of the end
    } catch (...) {
        source.release();  // a source that throws while closing is left as it is
    }
    std::lock_guard lock(s->mutex);
    if (failure && !s->stop) s->failure = std::move(failure);
    s->busy = false;
    s->exited = true;
    s->changed.notify_all();
}

CaptureSession::CaptureSession(std::string sourceName, CaptureRequest request,
                               double timeoutSeconds, FrameSourceFactory factory, bool repeatable,
                               DirectCameraFactory direct)
    : sourceName_(std::move(sourceName)),
      request_(request),
      timeout_(timeoutSeconds),
      factory_(std::move(factory)),
      directFactory_(std::move(direct)),
      repeatable_(repeatable) {}

CaptureSession::~CaptureSession() {
    FinishSyntheticAhead();
    if (direct_ && running_) direct_->Stop();
    EndWorker();
}

void CaptureSession::FinishSyntheticAhead() {
    if (!syntheticAhead_.valid()) return;
    try {
        syntheticAhead_.get();
    } catch (const std::exception& e) {
        // The first Render works the view out again.
        LogError(
            std::string("CaptureSession: the synthetic camera's view worked out ahead failed: ") +
            e.what());
    }
}

std::string CaptureSession::description() const {
    return description_;
}

void CaptureSession::UseSynthetic() {
    FinishSyntheticAhead();
    synthetic_.emplace(request_.orientedWidth(), request_.orientedHeight());
    description_ = "the synthetic camera";
    // The first poll comes next frame, most often at the attitude of now: the camera's
    // panorama and that view (the first picture's costly part) are worked out meanwhile,
    // off this thread.
    const SyntheticCamera* camera = &*synthetic_;
    syntheticAhead_ = std::async(
        std::launch::async, [camera, now = Input::gyro().attitude()] { camera->PrepareFor(now); });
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
        // Where the platform's camera comes straight to the GPU (the browser's), "auto" is
        // that camera, with no synthetic one behind it: a denied or missing camera says so.
        if (sourceName_ == "auto" && !direct_)
            direct_ = directFactory_ ? directFactory_(request_) : MakeDirectCamera(request_);
        if (direct_) {
            directOpen_ = false;
            directPictures_ = 0;
            direct_->Start();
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
    stillShown_ = false;
    dueSince_ = 0;
    worker_ = std::thread(RunWorker, shared_, std::move(source), request_);
}

void CaptureSession::EndWorker() {
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->cancel = true;
        shared_->changed.notify_all();
    }
    if (!worker_.joinable()) return;
    // Never waited for here: the thread ends on its own, holding its own share of the state.
    Retired& r = RetiredThreads();
    std::lock_guard lock(r.mutex);
    ReapRetired(r.threads);
    r.threads.emplace_back(std::move(worker_), shared_);
}

void CaptureSession::Stop() {
    if (!running_) return;
    running_ = false;
    if (direct_) direct_->Stop();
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
    if (synthetic_) return UpdateSynthetic(engineTime, playing, attitude);
    if (direct_) return UpdateDirect(playing);
    Poll p = UpdateWorker(engineTime, playing);
    if (p.error && p.error->code == CaptureErrorCode::NoCameraDevice && sourceName_ == "auto" &&
        !initialised_) {
        LogInfo("CameraCapture: " + p.error->message + "; using the synthetic camera");
        UseSynthetic();
        running_ = true;
        return UpdateSynthetic(engineTime, playing, attitude);
    }
    return p;
}

CaptureSession::Poll CaptureSession::UpdateSynthetic(double engineTime, bool playing,
                                                     const Quaternion& attitude) {
    Poll p;
    FinishSyntheticAhead();
    const long long frame = syntheticFrames_++;
    if (initialised_ && !playing) {
        nextDue_ = 0;  // a picture as soon as it plays again
        return p;
    }
    // Pictures come at the rate asked for, by the engine's clock; a turn shows at once, so
    // that the horizon stays where the 3D scene's is in every frame.
    const bool turned = !initialised_ || !(attitude == syntheticAttitude_);
    const bool due = engineTime + 1e-6 >= nextDue_;
    if (!turned && !due) return p;
    if (due) {
        const double interval = request_.fps > 0 ? 1 / double(request_.fps) : 0;
        nextDue_ += interval;
        if (nextDue_ <= engineTime + 1e-6) nextDue_ = engineTime + interval;
    }
    syntheticAttitude_ = attitude;
    // A header of the camera's own picture, changed in place by the next render (see
    // SyntheticCamera::Render); the full picture is made only for those who read it.
    small_.release();
    small_ = synthetic_->RenderHalfSize(attitude, frame);
    frontStale_ = true;
    p.newFrame = true;
    if (!initialised_) p.firstFrame = initialised_ = true;
    return p;
}

CaptureSession::Poll CaptureSession::UpdateDirect(bool playing) {
    Poll p;
    auto fail = [&](CaptureError error) {
        running_ = false;
        direct_->Stop();
        p.error = std::move(error);
        return p;
    };
    const DirectCamera::State state = direct_->Poll();
    if (state.error) return fail(*state.error);
    if (!state.open) {
        // Asked for again (a page shown again): the same wait as at the start.
        if (directOpen_) {
            directOpen_ = false;
            startedAt_ = WallSeconds();
        }
        // A person may be asked first: the time-out counts from the camera's start, once the
        // answer is in (a question left open for a minute counts as no picture). A camera
        // that had pictures is waited for as long as it takes, its last picture shown.
        if (!initialised_ && WallSeconds() - startedAt_ > kDirectAnswerSeconds)
            return fail({CaptureErrorCode::Timeout,
                         direct_->description() + " was not allowed or refused in time"});
        return p;
    }
    if (!directOpen_) {
        directOpen_ = true;
        startedAt_ = WallSeconds();
    }
    if (state.pictures == directPictures_) {
        if (!initialised_ && WallSeconds() - startedAt_ > timeout_)
            return fail(NoPictureWithin(direct_->description(), timeout_));
        return p;
    }
    if (initialised_ && !playing) return p;  // paused: the last picture stays
    directPictures_ = state.pictures;
    if (!initialised_) {
        if (state.width < 1 || state.height < 1 || state.width > kMaxFrameSide ||
            state.height > kMaxFrameSide)
            return fail({CaptureErrorCode::Unspecified,
                         direct_->description() + " gives " + std::to_string(state.width) + "x" +
                             std::to_string(state.height) + " pictures"});
        // The frame's size for those who read it; its pixels never pass through here.
        front_.create(state.height, state.width, CV_8UC4);
        front_.setTo(cv::Scalar(0, 0, 0, 255));
        description_ = direct_->description();
        initialised_ = true;
        p.firstFrame = true;
    }
    p.newFrame = true;
    return p;
}

const cv::Mat& CaptureSession::frame() const {
    if (frontStale_) {
        frontStale_ = false;
        LetGoIfKept(front_);
        front_.create(synthetic_->height(), synthetic_->width(), CV_8UC4);
        ScaleUpHalfSize(small_, front_, 0, front_.rows, scaleRow_);
    }
    return front_;
}

cv::Size CaptureSession::frameSize() const {
    if (synthetic_ && !small_.empty()) return {synthetic_->width(), synthetic_->height()};
    return front_.size();
}

bool CaptureSession::CopyFrameTo(Texture2D& texture) {
    // The synthetic camera's picture goes to the GPU at the half size it is made at; the
    // texture's sampling scales it up (an odd side would not line up: that one goes whole).
    if (synthetic_ && !small_.empty() && small_.cols * 2 == texture.width() &&
        small_.rows * 2 == texture.height())
        return texture.LoadHalfSizeFrame(small_);
    if (!direct_) return texture.LoadFrame(frame());
    if (texture.width() != front_.cols || texture.height() != front_.rows ||
        texture.format() != TextureFormat::RGBA32) {
        LogError("CaptureSession::CopyFrameTo(): the " + std::to_string(front_.cols) + "x" +
                 std::to_string(front_.rows) + " frame does not fit the " +
                 std::to_string(texture.width()) + "x" + std::to_string(texture.height()) +
                 " texture");
        return false;
    }
    const TextureHandle handle = texture.GetNativeTexture();
    return handle && direct_->Upload(handle);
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
        LetGoIfKept(s.back);
        s.ready = false;
        s.wantNext = true;
        s.changed.notify_all();
        p.newFrame = true;
        stillShown_ = s.still;
        dueSince_ = 0;
    };

    if (stillShown_) return p;  // a still picture is converted and uploaded once
    const bool due =
        !initialised_ || (playing && (!waitForFrames_ || engineTime + 1e-6 >= nextDue_));
    if (!due) return s.failure ? fail(*s.failure) : p;
    // In repeatable runs a paced source is waited for (up to the time-out), so a file plays
    // the same every run; otherwise a frame that is not ready yet is taken when it is.
    if (waitForFrames_ && repeatable_) {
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
    if (dueSince_ == 0) dueSince_ = WallSeconds();
    const bool late = initialised_ && repeatable_ ? waitForFrames_
                      : initialised_              ? WallSeconds() - dueSince_ > timeout_
                                                  : WallSeconds() - startedAt_ > timeout_;
    if (late) {
        return fail(NoPictureWithin(s.description.empty() ? sourceName_ : s.description, timeout_));
    }
    return p;
}

}  // namespace engine
