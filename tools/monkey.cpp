// ostrelle_monkey: drives the whole app headless with seeded random input (taps on the
// controls in view and anywhere, one-finger drags, two-finger touches, the back key, the
// phone turning) and fails when an error escapes into the frame loop or a data file the app
// needs does not load; under ASan and UBSan (scripts/monkey) any memory fault stops it too.
// Link buttons only log their URL. A quit through the quit dialog starts the app again, as a
// user would, with the settings it saved. Shared pictures go to a stand-in data folder.
//
//   ostrelle_monkey [--seed N] [--events N] [--camera small|synthetic|file:PATH|...] [--gl]
//                   [--work DIR] [--require-flow] [--verbose]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "engine/capture/camera_capture.h"
#include "engine/capture/frame_source.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/host/device_attitude.h"
#include "engine/host/headless_host.h"
#include "engine/host/host_options.h"
#include "engine/host/runtime.h"
#include "engine/host/screen_locator.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/graphics_device.h"
#include "engine/ui/selectable.h"

namespace {

namespace fs = std::filesystem;
using engine::Vector2;

constexpr float kStep = 1.0f / 60.0f;

struct Options {
    unsigned seed = 1;
    long long events = 10000;
    std::string camera = "synthetic";
    bool gl = false;
    fs::path work;
    bool requireFlow = false;
    bool verbose = false;
    /// Events before the quit dialog's confirmation may be tapped: a run that quits at once
    /// would only ever see the home screen.
    long long quietStart = 1000;
};

// Where the run has been; a seed that never reaches one of the screens tests little.
struct Visits {
    long long cameraScreen = 0, paintMode = 0, shares = 0, homeAgain = 0, quitDialog = 0,
              restarts = 0, frames = 0;
    std::map<std::string, long long> taps;  // control name -> taps
};

long long ResidentKiB() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::optional<long long> Number(const std::string& text) {
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used == text.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--gl") {
            o.gl = true;
        } else if (a == "--require-flow") {
            o.requireFlow = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--seed" || a == "--events" || a == "--quiet-start") {
            const auto v = value();
            const auto n = v ? Number(*v) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "ostrelle_monkey: %s needs a whole number\n", a.c_str());
                return std::nullopt;
            }
            if (a == "--seed") o.seed = static_cast<unsigned>(*n);
            if (a == "--events") o.events = *n;
            if (a == "--quiet-start") o.quietStart = *n;
        } else if (a == "--camera" || a == "--work") {
            const auto v = value();
            if (!v) {
                std::fprintf(stderr, "ostrelle_monkey: %s needs a value\n", a.c_str());
                return std::nullopt;
            }
            if (a == "--camera") o.camera = *v;
            if (a == "--work") o.work = *v;
        } else {
            std::fprintf(stderr,
                         "usage: ostrelle_monkey [--seed N] [--events N] [--camera SOURCE] [--gl] "
                         "[--work DIR] [--require-flow] [--quiet-start N] [--verbose]\n");
            return std::nullopt;
        }
    }
    return o;
}

// "--camera small": a stand-in camera of 32 x 18 frames, so that a sanitized run spends its
// time on the app and not on painting full-size synthetic views.
class SmallCamera : public engine::FrameSource {
public:
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    engine::ReadStatus Read(cv::Mat& picture, std::string&) override {
        picture.create(18, 32, CV_8UC3);
        picture.setTo(cv::Scalar(40, 120, static_cast<double>(frames_++ % 256)));
        return engine::ReadStatus::Frame;
    }
    std::string description() const override { return "a small stand-in camera"; }

private:
    int frames_ = 0;
};

struct Control {
    std::string name;
    Vector2 centre;  // pixels from the bottom-left
};

void CollectControls(engine::SceneObject* o, std::vector<Control>& out) {
    if (!o->activeInHierarchy()) return;
    if (auto* s = o->GetComponent<engine::Selectable>(); s && s->interactable()) {
        if (const auto r = engine::ScreenLocator::RectOf(o)) {
            const Vector2 c = r->center();
            if (c.x >= 0 && c.y >= 0 && c.x < engine::Screen::width() &&
                c.y < engine::Screen::height())
                out.push_back({o->name(), c});
        }
    }
    for (const auto& child : o->children()) CollectControls(child.get(), out);
}

// The controls a finger could press now, in every loaded scene (dialogs included).
std::vector<Control> ControlsInView() {
    std::vector<Control> out;
    for (engine::Scene* s : engine::World::Current()->loadedScenes())
        for (const auto& root : s->roots()) CollectControls(root.get(), out);
    return out;
}

bool Active(const char* name) {
    engine::SceneObject* o = engine::SceneObject::Find(name);
    return o && o->activeInHierarchy();
}

std::string ActiveSceneName() {
    return engine::SceneManager::GetActiveScene().name();
}

class Monkey {
public:
    Monkey(const Options& options, const fs::path& work)
        : options_(options), work_(work), random_(options.seed) {}

    // The app as the program starts it; false when it cannot start.
    bool Start() {
        engine::HostOptions host;
        host.headless = true;
        host.width = 720;
        host.height = 1280;
        const bool small = options_.camera == "small";
        host.camera = small ? "device:0" : options_.camera;
        host.dataDir = work_ / "data";
        host.configDir = work_ / "config";
        std::string error;
        runtime_ = engine::Runtime::Create(host, RegisterAppTypes, error);
        if (!runtime_) {
            std::fprintf(stderr, "ostrelle_monkey: %s\n", error.c_str());
            return false;
        }
        if (small)
            engine::CameraCapture::SetSourceFactory(
                [](const std::string&, const engine::CaptureRequest&) {
                    return std::make_unique<SmallCamera>();
                });
        runtime_->InstallDrawing();
        if (!runtime_->LoadFirstScene()) return false;
        return true;
    }

    void Stop() { runtime_.reset(); }

    // One frame, as the headless host runs it; false when the run has failed.
    bool Frame() {
        runtime_->world().Step(kStep);
        engine::GraphicsDevice::Current().Present();
        ++visits_.frames;
        Observe();
        if (engine::RequiredAssetFailed()) return Failed("a data file the app needs failed");
        if (engine::SceneManager::loadFailures() > 0) return Failed("a scene failed to load");
        if (runtime_->world().exceptionCount() > 0)
            return Failed("an error escaped into the frame loop");
        if (engine::Application::quitRequested()) {
            // The user left through the quit dialog and opens the app again.
            ++visits_.restarts;
            Stop();
            if (!Start()) return Failed("the app did not start again");
        }
        return true;
    }

    bool Frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!Frame()) return false;
        return true;
    }

    // One random event with the frames it takes; false when the run has failed.
    bool Event(long long index) {
        index_ = index;
        const int kind = Uniform(0, 99);
        if (kind < 42) return TapControl();
        if (kind < 55) return TapAnywhere();
        if (kind < 70) return Drag();
        if (kind < 78) return TwoFingers();
        if (kind < 86) return BackKey();
        if (kind < 96) return Turn();
        return Frames(Uniform(5, 40));
    }

    const Visits& visits() const { return visits_; }
    const std::string& failure() const { return failure_; }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    float UniformF(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
    Vector2 AnyPoint() {
        return {UniformF(0, static_cast<float>(engine::Screen::width() - 1)),
                UniformF(0, static_cast<float>(engine::Screen::height() - 1))};
    }
    Vector2 Near(Vector2 p, float spread) {
        const auto clamp = [](float v, int size) {
            return std::clamp(v, 0.0f, static_cast<float>(size - 1));
        };
        return {clamp(p.x + UniformF(-spread, spread), engine::Screen::width()),
                clamp(p.y + UniformF(-spread, spread), engine::Screen::height())};
    }

    bool Failed(const std::string& why) {
        failure_ = why;
        return false;
    }

    void Tap(Vector2 at) {
        engine::Input::QueueTouch(0, engine::TouchPhase::Began, at);
        engine::Input::QueueTouch(0, engine::TouchPhase::Ended, at);
    }

    bool TapControl() {
        std::vector<Control> controls = ControlsInView();
        if (index_ < options_.quietStart)
            std::erase_if(controls, [](const Control& c) { return c.name == "QuitOkButton"; });
        if (controls.empty()) return TapAnywhere();
        // Now and then the way through the app, so every seed gets to painting and sharing.
        static const char* const kFlow[] = {"StartButton", "ShotButton", "ShareButton",
                                            "ReturnPaintButton", "ReturnButton"};
        const Control* pick = nullptr;
        if (Uniform(0, 3) == 0) {
            std::vector<const Control*> flow;
            for (const Control& c : controls)
                if (std::find(std::begin(kFlow), std::end(kFlow), c.name) != std::end(kFlow))
                    flow.push_back(&c);
            if (!flow.empty()) pick = flow[static_cast<size_t>(Uniform(0, int(flow.size()) - 1))];
        }
        if (!pick) pick = &controls[static_cast<size_t>(Uniform(0, int(controls.size()) - 1))];
        ++visits_.taps[pick->name];
        if (pick->name == "ShareButton") shareTapped_ = true;
        if (options_.verbose)
            std::fprintf(stderr, "monkey: event %lld: tap %s\n", index_, pick->name.c_str());
        // A finger lands near the centre, not always on it.
        Tap(Near(pick->centre, 6));
        return Frames(Uniform(1, 12));
    }

    bool TapAnywhere() {
        Tap(AnyPoint());
        return Frames(Uniform(1, 6));
    }

    bool Drag() {
        Vector2 at = AnyPoint();
        const int steps = Uniform(2, 24);
        const Vector2 velocity{UniformF(-40, 40), UniformF(-40, 40)};
        engine::Input::QueueTouch(0, engine::TouchPhase::Began, at);
        if (!Frame()) return false;
        for (int i = 0; i < steps; ++i) {
            at = Near(at + velocity, 4);
            engine::Input::QueueTouch(
                0, Uniform(0, 9) == 0 ? engine::TouchPhase::Stationary : engine::TouchPhase::Moved,
                at);
            if (!Frame()) return false;
        }
        engine::Input::QueueTouch(
            0, Uniform(0, 9) == 0 ? engine::TouchPhase::Canceled : engine::TouchPhase::Ended, at);
        return Frames(Uniform(1, 3));
    }

    // Two fingers down, moving apart or together, lifted in either order.
    bool TwoFingers() {
        Vector2 a = AnyPoint(), b = Near(a, 250);
        engine::Input::QueueTouch(0, engine::TouchPhase::Began, a);
        if (Uniform(0, 1) == 0 && !Frame()) return false;
        engine::Input::QueueTouch(1, engine::TouchPhase::Began, b);
        const int steps = Uniform(1, 16);
        for (int i = 0; i < steps; ++i) {
            if (!Frame()) return false;
            a = Near(a, 15);
            b = Near(b, 15);
            engine::Input::QueueTouch(0, engine::TouchPhase::Moved, a);
            engine::Input::QueueTouch(1, engine::TouchPhase::Moved, b);
        }
        const bool firstUp = Uniform(0, 1) == 0;
        engine::Input::QueueTouch(firstUp ? 0 : 1, engine::TouchPhase::Ended, firstUp ? a : b);
        if (!Frames(Uniform(0, 2))) return false;
        engine::Input::QueueTouch(firstUp ? 1 : 0, engine::TouchPhase::Ended, firstUp ? b : a);
        return Frames(Uniform(1, 3));
    }

    bool BackKey() {
        engine::Input::QueueKey(engine::KeyCode::Escape, true);
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        return Frames(Uniform(1, 10));
    }

    // The phone turns: mostly about the upright pose, now and then any way at all.
    bool Turn() {
        engine::Quaternion q;
        if (Uniform(0, 4) == 0) {
            const engine::Vector4 v{UniformF(-1, 1), UniformF(-1, 1), UniformF(-1, 1),
                                    UniformF(-1, 1)};
            const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
            q = n < 1e-3f ? engine::Quaternion::identity()
                          : engine::Quaternion{v.x / n, v.y / n, v.z / n, v.w / n};
        } else {
            const engine::Vector3 axis =
                engine::Vector3{UniformF(-1, 1), UniformF(-1, 1), UniformF(-1, 1) + 0.01f}
                    .normalized();
            q = engine::Quaternion::AngleAxis(UniformF(-60, 60), axis) *
                engine::DeviceAttitude::kUpright;
        }
        engine::Input::SetAttitude(q);
        engine::Input::SetGravity(engine::DeviceAttitude::GravityOf(q));
        return Frames(Uniform(1, 8));
    }

    // What screen the app shows, counted as it changes; shared pictures counted and removed.
    void Observe() {
        const std::string scene = ActiveSceneName();
        const bool camera = scene == "BrevanCamera";
        if (camera && lastScene_ != "BrevanCamera") ++visits_.cameraScreen;
        if (scene == "Home" && lastScene_ == "BrevanCamera") ++visits_.homeAgain;
        lastScene_ = scene;
        const bool paint = camera && Active("ReturnPaintButton");
        if (paint && !lastPaint_) ++visits_.paintMode;
        lastPaint_ = paint;
        const bool dialog = Active("QuitOkButton");
        if (dialog && !lastDialog_) ++visits_.quitDialog;
        lastDialog_ = dialog;
        if (shareTapped_) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(work_ / "data", ec)) {
                if (e.path().extension() != ".png") continue;
                ++visits_.shares;
                shareTapped_ = false;
                fs::remove(e.path(), ec);
            }
        }
    }

    Options options_;
    fs::path work_;
    std::mt19937 random_;
    std::unique_ptr<engine::Runtime> runtime_;
    Visits visits_;
    std::string failure_;
    std::string lastScene_;
    bool lastPaint_ = false, lastDialog_ = false, shareTapped_ = false;
    long long index_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) return 2;

    fs::path work = options->work;
    bool ownsWork = false;
    if (work.empty()) {
        char pattern[] = "/tmp/ostrelle-monkey-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::perror("ostrelle_monkey: mkdtemp");
            return 1;
        }
        work = pattern;
        ownsWork = true;
    }

    engine::Application::SetUrlOpenMode(engine::UrlOpenMode::LogOnly);
    // One thread for OpenCV's image work: the monkey tests the app's logic and memory, and
    // long runs share the machine with others.
    cv::setNumThreads(1);
    std::unique_ptr<engine::EglOffscreenContext> context;
    if (options->gl) {
        std::string error;
        context = engine::EglOffscreenContext::Create(720, 1280, &error);
        if (!context)
            std::fprintf(stderr, "ostrelle_monkey: no GL (%s); not drawing\n", error.c_str());
    }

    int status = 0;
    long long startKiB = 0, warmKiB = 0, endKiB = 0, done = 0;
    const long long warmUp = std::min<long long>(1000, options->events);
    {
        // The app's log lines (a share, a link, the camera) are kept off stderr unless asked.
        std::optional<engine::LogCapture> quiet;
        if (!options->verbose) quiet.emplace();
        Monkey monkey(*options, work);
        bool ok = monkey.Start() && monkey.Frames(10);
        startKiB = ResidentKiB();
        for (long long i = 0; ok && i < options->events; ++i) {
            ok = monkey.Event(i);
            done = i + 1;
            // The failing event's lines say what went wrong.
            if (quiet && !ok)
                for (const std::string& line : quiet->lines())
                    std::fprintf(stderr, "ostrelle_monkey: log: %s\n", line.c_str());
            if (quiet) quiet->Clear();
            if (done == warmUp) warmKiB = ResidentKiB();
        }
        endKiB = ResidentKiB();
        const Visits& v = monkey.visits();
        std::printf(
            "monkey: seed %u: %lld events, %lld frames; camera screen %lld, paint mode %lld, "
            "shares %lld, home again %lld, quit dialog %lld, restarts %lld\n",
            options->seed, done, v.frames, v.cameraScreen, v.paintMode, v.shares, v.homeAgain,
            v.quitDialog, v.restarts);
        std::printf(
            "monkey: resident memory %lld KiB at the start, %lld KiB after %lld events, %lld KiB "
            "at the end\n",
            startKiB, warmKiB, warmUp, endKiB);
        if (!ok) {
            std::fprintf(stderr, "ostrelle_monkey: seed %u, event %lld: %s\n", options->seed,
                         done - 1, monkey.failure().c_str());
            status = 1;
        } else if (options->requireFlow &&
                   (v.cameraScreen == 0 || v.paintMode == 0 || v.shares == 0 || v.homeAgain == 0)) {
            std::fprintf(stderr,
                         "ostrelle_monkey: seed %u did not go through the camera screen, painting, "
                         "a share and back home\n",
                         options->seed);
            status = 1;
        }
        monkey.Stop();
    }
    context.reset();
    if (ownsWork) {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    return status;
}
