// The program against the bare program (bench/bare_gles.h: a surfaceless EGL context, a
// clear, one quad at 720 x 1280 and its pixels read back), in one run, one row each:
//   - exec to the first home frame (a first start: fresh settings, the consent popup), and
//     on a normal start (the key file and the stored settings there);
//   - a steady home frame's CPU time, the whole process's (Mesa rasterises on threads);
//   - heap allocations of the main thread per steady frame (global operator new counted);
//   - peak RSS over 600 home frames;
//   - the worst frame of a first start, with the consent popup closed (the first save) once
//     a second has passed, as a person would;
//   - loading the settings record, against decrypting its blocks with a ready RSA context;
//   - the camera screen (reached by the Start tap, with the synthetic camera or a still
//     picture): a steady frame's CPU time at 720 x 1280 and 1080 x 2400 and peak RSS over
//     600 frames, against the bare program uploading a 720 x 1280 picture each frame and
//     drawing it; the worst frame from the Start tap to the first frames of the mountain;
//   - the synthetic camera's picture of a turning phone, against uploading a picture of its
//     size into a texture (the row-reversing load and the upload, waited for).
// Each ratio is printed at the end against the bare figure measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app_types.h"
#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "app/core/local_save_data.h"
#include "app/core/local_save_data_json.h"
#include "bench/allocation_count.h"
#include "bench/bare_gles.h"
#include "engine/capture/synthetic_camera.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/host/desktop_host.h"
#include "engine/host/device_attitude.h"
#include "engine/host/host_options.h"
#include "engine/host/runtime.h"
#include "engine/host/screen_locator.h"
#include "engine/input/input.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/gles_device.h"
#include "engine/render/graphics_device.h"
#include "engine/render/texture2d.h"

extern char** environ;

// ---------------------------------------------------------------- allocation count

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// A fresh folder, removed when it goes.
struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/ostrelle-versus-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

struct ProcessResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

/// Starts `args` (output to /dev/null), waits for it; its wall time and peak RSS.
ProcessResult Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessResult r;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            r.peakKiB = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

std::vector<std::string> ProgramArgs(const TempDir& dir, int frames) {
    return {OSTRELLE_PROGRAM, "--headless",
            "--lang",         "en",
            "--frames",       std::to_string(frames),
            "--data-dir",     (dir.path / "data").string(),
            "--config-dir",   (dir.path / "config").string(),
            "--out",          dir.path.string()};
}

/// The camera kinds the camera screen's rows measure.
enum class CameraKind { Synthetic, Still };

/// The `--camera` value for `kind`; a still picture (a 1280 x 720 landscape, as a phone's
/// photo) is written into `dir` first.
std::string CameraOption(CameraKind kind, const fs::path& dir) {
    if (kind == CameraKind::Synthetic) return "synthetic";
    cv::Mat still(720, 1280, CV_8UC3);
    for (int y = 0; y < still.rows; ++y)
        still.row(y).setTo(cv::Scalar(200 - y / 8, 150, 90 + y / 8));
    const fs::path file = dir / "still.png";
    cv::imwrite(file.string(), still);
    return "file:" + file.string();
}

// The frame of the consent popup's OK and of the Start tap in a scripted first start.
constexpr int kOkFrame = 30, kStartFrame = 60;

// ---------------------------------------------------------------- start-up

void BM_Start_Bare(benchmark::State& state) {
    for (auto _ : state)
        if (!Run({OSTRELLE_BARE_PROGRAM, "1"}).ok)
            return state.SkipWithError("bare program failed");
}
BENCHMARK(BM_Start_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// From exec to the end of the first frame's drawing: the program draws one frame and quits
// (the quit itself, a few milliseconds, is counted too). A first start every time.
void BM_Start_FirstHomeFrame(benchmark::State& state) {
    for (auto _ : state) {
        const TempDir dir;
        const auto r = Run(ProgramArgs(dir, 1));
        if (!r.ok) return state.SkipWithError("the program failed");
        state.SetIterationTime(r.seconds);
    }
}
BENCHMARK(BM_Start_FirstHomeFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The same on a normal start: the key file and stored settings of an earlier run are there,
// so the settings are decrypted before the first frame.
void BM_Start_NormalHomeFrame(benchmark::State& state) {
    const TempDir dir;
    {
        // A first run closes the consent popup, which saves the settings and the key.
        const fs::path script = dir.path / "first.jsonl";
        std::ofstream(script) << "{\"frame\": 10, \"click\": \"OkButton\"}\n"
                              << "{\"frame\": 40, \"quit\": true}\n";
        std::vector<std::string> args = ProgramArgs(dir, 60);
        args.insert(args.end(), {"--script", script.string()});
        if (!Run(args).ok || !fs::exists(dir.path / "config" / "codec-key.xml") ||
            !fs::exists(dir.path / "data" / "prefs.json"))
            return state.SkipWithError("the first run saved no settings");
    }
    for (auto _ : state) {
        const auto r = Run(ProgramArgs(dir, 1));
        if (!r.ok) return state.SkipWithError("the program failed");
        state.SetIterationTime(r.seconds);
    }
}
BENCHMARK(BM_Start_NormalHomeFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// ---------------------------------------------------------------- peak memory

void BM_PeakRss_Bare600(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        const auto r = Run({OSTRELLE_BARE_PROGRAM, "600"});
        if (!r.ok) return state.SkipWithError("bare program failed");
        peak = std::max(peak, r.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_PeakRss_Bare600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakRss_Home600(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        const TempDir dir;
        const auto r = Run(ProgramArgs(dir, 600));
        if (!r.ok) return state.SkipWithError("the program failed");
        peak = std::max(peak, r.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_PeakRss_Home600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakRss_BarePicture600(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        const auto r = Run({OSTRELLE_BARE_PROGRAM, "600", "picture"});
        if (!r.ok) return state.SkipWithError("bare program failed");
        peak = std::max(peak, r.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_PeakRss_BarePicture600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A first start: the popup's OK, the Start tap, then 600 frames of the camera screen.
void PeakRssCamera(benchmark::State& state, CameraKind kind) {
    long peak = 0;
    for (auto _ : state) {
        const TempDir dir;
        const fs::path script = dir.path / "camera.jsonl";
        std::ofstream(script) << "{\"frame\": " << kOkFrame << ", \"click\": \"OkButton\"}\n"
                              << "{\"frame\": " << kStartFrame << ", \"click\": \"StartButton\"}\n";
        auto args = ProgramArgs(dir, kStartFrame + 600);
        args.insert(args.end(),
                    {"--script", script.string(), "--camera", CameraOption(kind, dir.path)});
        const auto r = Run(args);
        if (!r.ok) return state.SkipWithError("the program failed");
        peak = std::max(peak, r.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
void BM_PeakRss_CameraSynthetic600(benchmark::State& state) {
    PeakRssCamera(state, CameraKind::Synthetic);
}
void BM_PeakRss_CameraStill600(benchmark::State& state) {
    PeakRssCamera(state, CameraKind::Still);
}
BENCHMARK(BM_PeakRss_CameraSynthetic600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_PeakRss_CameraStill600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---------------------------------------------------------------- steady frames

template <class F>
void MeasureFrames(benchmark::State& state, F&& frame) {
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        allocations += bench::CountAllocations(frame);
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / frames : 0;
}

void BM_Frame_Bare(benchmark::State& state) {
    bare::Program program;
    if (!program.Open()) return state.SkipWithError("no surfaceless EGL context");
    for (int i = 0; i < 5; ++i) program.Frame();
    MeasureFrames(state, [&] { program.Frame(); });
}
BENCHMARK(BM_Frame_Bare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The bare program with a 720 x 1280 picture uploaded and drawn each frame, on a screen of
// state.range(0) x state.range(1).
void BM_Frame_BarePicture(benchmark::State& state) {
    bare::Program program(int(state.range(0)), int(state.range(1)), true);
    if (!program.Open()) return state.SkipWithError("no surfaceless EGL context");
    for (int i = 0; i < 5; ++i) program.Frame();
    MeasureFrames(state, [&] { program.Frame(); });
}
BENCHMARK(BM_Frame_BarePicture)
    ->Args({720, 1280})
    ->Args({1080, 2400})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same with a mesh of the mountain's size drawn over the picture (see bare_gles.h): the
// floor of what llvmpipe costs for a picture with that many triangles.
void BM_Frame_BarePictureAndMesh(benchmark::State& state) {
    bare::Program program(int(state.range(0)), int(state.range(1)), true, true);
    if (!program.Open()) return state.SkipWithError("no surfaceless EGL context");
    for (int i = 0; i < 5; ++i) program.Frame();
    MeasureFrames(state, [&] { program.Frame(); });
}
BENCHMARK(BM_Frame_BarePictureAndMesh)
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// Taps the centre of the active object of that name, as a script's click does.
bool ClickObject(const char* name) {
    engine::SceneObject* o = engine::SceneObject::Find(name);
    if (!o) return false;
    const auto r = engine::ScreenLocator::RectOf(o);
    if (!r) return false;
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, r->center());
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, r->center());
    return true;
}

/// The home screen of a first start in this process, at 720 x 1280 unless asked otherwise.
struct Home {
    TempDir dir;
    std::unique_ptr<engine::EglOffscreenContext> context;
    std::unique_ptr<engine::Runtime> runtime;
    std::string error;

    bool Open(int width = 720, int height = 1280, CameraKind camera = CameraKind::Synthetic) {
        engine::HostOptions o;
        o.headless = true;
        o.width = width;
        o.height = height;
        o.camera = CameraOption(camera, dir.path);
        o.dataDir = dir.path / "data";
        o.configDir = dir.path / "config";
        context = engine::EglOffscreenContext::Create(o.width, o.height, &error);
        if (!context) return false;
        runtime = engine::Runtime::Create(o, RegisterAppTypes, error);
        if (!runtime) return false;
        runtime->InstallDrawing();
        if (runtime->LoadFirstScene()) return true;
        error = "the home scene did not load";
        return false;
    }
    void Frame() {
        const auto t0 = Clock::now();
        runtime->world().Step(1.0f / 60);
        const auto t1 = Clock::now();
        engine::GraphicsDevice::Current().Present();
        stepMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        presentMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    }
    double stepMs = 0, presentMs = 0;
    ~Home() {
        runtime.reset();
        context.reset();
    }
};

void HomeFrames(benchmark::State& state, bool closePopup) {
    Home home;
    if (!home.Open()) return state.SkipWithError(home.error.c_str());
    for (int i = 0; i < 60; ++i) home.Frame();
    if (closePopup) {
        if (!ClickObject("OkButton")) return state.SkipWithError("no consent popup to close");
        for (int i = 0; i < 60; ++i) home.Frame();
    }
    MeasureFrames(state, [&] { home.Frame(); });
    auto& device = static_cast<engine::GlesDevice&>(engine::GraphicsDevice::Current());
    state.counters["skipped"] =
        device.framesPresented() ? double(device.framesSkipped()) / device.framesPresented() : 0;
}

void BM_Frame_Home(benchmark::State& state) {
    HomeFrames(state, true);
}
void BM_Frame_HomeConsentPopup(benchmark::State& state) {
    HomeFrames(state, false);
}
BENCHMARK(BM_Frame_Home)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Frame_HomeConsentPopup)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// Runs frames until the camera screen is the active scene (false after `limit` frames).
template <class F>
bool FramesUntilCameraScreen(F&& frame, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
        if (engine::SceneManager::GetActiveScene().name() == "BrevanCamera") return true;
        frame();
    }
    return false;
}

// Camera screen frames on a screen of state.range(0) x state.range(1), reached as a person
// reaches it: the consent popup's OK, then the Start tap. The frame waits for its
// drawing, as the bare program's read-back does.
void CameraFrames(benchmark::State& state, CameraKind kind) {
    Home home;
    if (!home.Open(int(state.range(0)), int(state.range(1)), kind))
        return state.SkipWithError(home.error.c_str());
    // The phone turns a little each frame, as a held phone does: the mountain moves, so
    // no frame is the last one again (a still picture's screen would be skipped otherwise).
    long long turned = 0;
    auto frame = [&] {
        const float heading = 0.02f * float(turned++ % 500);
        engine::Input::SetAttitude(engine::Quaternion::AngleAxis(heading, {0, 0, 1}) *
                                   engine::DeviceAttitude::kUpright);
        home.Frame();
        glFinish();
    };
    for (int i = 0; i < 30; ++i) frame();
    if (!ClickObject("OkButton")) return state.SkipWithError("no consent popup to close");
    for (int i = 0; i < 30; ++i) frame();
    if (!ClickObject("StartButton")) return state.SkipWithError("no start button");
    if (!FramesUntilCameraScreen(frame)) return state.SkipWithError("no camera screen");
    for (int i = 0; i < 60; ++i) frame();  // the feed runs, caches fill
    auto& device = static_cast<engine::GlesDevice&>(engine::GraphicsDevice::Current());
    const long long clears = device.clearsExecuted(), presented = device.framesPresented();
    MeasureFrames(state, frame);
    state.counters["clears/frame"] = double(device.clearsExecuted() - clears) /
                                     double(std::max(1LL, device.framesPresented() - presented));
}
void BM_Frame_CameraSynthetic(benchmark::State& state) {
    CameraFrames(state, CameraKind::Synthetic);
}
void BM_Frame_CameraStill(benchmark::State& state) {
    CameraFrames(state, CameraKind::Still);
}
BENCHMARK(BM_Frame_CameraSynthetic)
    ->Args({720, 1280})
    ->Args({1080, 2400})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Frame_CameraStill)
    ->Args({720, 1280})
    ->Args({1080, 2400})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The synthetic camera's picture (720 x 1280, the camera screen's, made at half size as the
// camera screen takes it) of a phone turning a little every frame, on every thread it uses,
// with the allocations of each.
void BM_SyntheticPicture_Turning(benchmark::State& state) {
    const engine::SyntheticCamera camera(720, 1280);
    camera.PrepareFor(engine::DeviceAttitude::kUpright);  // the panorama, made once
    long long frame = 0;
    MeasureFrames(state, [&] {
        const float heading = 0.02f * float(frame % 500);
        benchmark::DoNotOptimize(
            camera
                .RenderHalfSize(engine::Quaternion::AngleAxis(heading, {0, 0, 1}) *
                                    engine::DeviceAttitude::kUpright,
                                frame++)
                .data);
    });
}
BENCHMARK(BM_SyntheticPicture_Turning)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What taking in a camera's 720 x 1280 picture costs the frame: the row-reversing load into
// the texture's CPU copy and the upload, waited for.
void BM_PictureUpload(benchmark::State& state) {
    std::string error;
    const auto context = engine::EglOffscreenContext::Create(64, 64, &error);
    if (!context) return state.SkipWithError(error.c_str());
    cv::Mat picture(1280, 720, CV_8UC4);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    engine::Texture2D texture(720, 1280);
    texture.Apply();
    MeasureFrames(state, [&] {
        texture.LoadFrame(picture);
        glFinish();
    });
    engine::GraphicsDevice::SetCurrent(nullptr);
}
BENCHMARK(BM_PictureUpload)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// From the Start tap to a second of camera screen frames, paced at 60 Hz: the worst frame
// (the swap of scenes, the first frame of the mountain) and the frame that first drew the
// camera screen.
void BM_CameraStart_WorstFrame(benchmark::State& state) {
    double worst = 0, firstCamera = 0;
    for (auto _ : state) {
        Home home;
        if (!home.Open()) return state.SkipWithError(home.error.c_str());
        // As in the window: a scene load never waits for its worker.
        engine::SceneManager::SetRepeatableLoads(false);
        for (int i = 0; i < 30; ++i) home.Frame();
        if (!ClickObject("OkButton")) return state.SkipWithError("no consent popup to close");
        for (int i = 0; i < 60; ++i) home.Frame();
        glFinish();
        if (!ClickObject("StartButton")) return state.SkipWithError("no start button");
        const auto start = Clock::now();
        bool onCamera = false;
        for (long long frame = 0; frame < 120 || !onCamera; ++frame) {
            if (frame > 600) return state.SkipWithError("no camera screen");
            std::this_thread::sleep_until(start + frame * std::chrono::microseconds(16667));
            const auto before = Clock::now();
            const bool wasOnCamera = onCamera;
            home.Frame();
            glFinish();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            onCamera = engine::SceneManager::GetActiveScene().name() == "BrevanCamera";
            worst = std::max(worst, ms);
            if (onCamera && !wasOnCamera) firstCamera = std::max(firstCamera, ms);
            if (std::getenv("OSTRELLE_BENCH_FRAME_TIMES") && ms > 5)
                std::fprintf(stderr, "frame %lld: %.1f ms (step %.1f, present %.1f)%s\n", frame, ms,
                             home.stepMs, home.presentMs, onCamera ? " camera" : "");
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["first_camera_ms"] = firstCamera;
}
BENCHMARK(BM_CameraStart_WorstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---------------------------------------------------------------- the desktop window

/// An X server of its own for the window (Xvfb), unless one is there already; stopped when
/// it goes.
struct XServer {
    pid_t pid = 0;
    bool ok = false;
    XServer() {
        if (std::getenv("DISPLAY")) {
            ok = true;
            return;
        }
        const std::string display = ":" + std::to_string(170 + ::getpid() % 60);
        std::vector<std::string> args = {"/usr/bin/Xvfb", display,     "-screen", "0",
                                         "1280x1280x24",  "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned =
            posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!spawned) return;
        const fs::path socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 100 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ok = fs::exists(socket);
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    ~XServer() {
        if (pid <= 0) return;
        ::unsetenv("DISPLAY");
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

/// The desktop host with its pacing reachable: the benchmark runs the window's own loop.
struct Window : engine::DesktopHost {
    using engine::DesktopHost::Pace;
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The desktop window at 540 x 960 under an X server without a GPU, paced to 60 frames a
// second as it is: frames a second on the camera screen (synthetic camera) over five
// seconds, and the cores the process keeps busy meanwhile.
void BM_Window_CameraFrameRate(benchmark::State& state) {
    for (auto _ : state) {
        const XServer x;
        if (!x.ok) return state.SkipWithError("no X server (Xvfb) to open a window on");
        const TempDir dir;
        engine::HostOptions o;
        o.width = 540;
        o.height = 960;
        o.camera = "synthetic";
        o.language = "en";
        o.dataDir = dir.path / "data";
        o.configDir = dir.path / "config";
        Window window;
        if (!window.Start(o, RegisterAppTypes)) {
            window.Finish();
            return state.SkipWithError("the window did not open");
        }
        auto frame = [&] {
            window.Frame();
            window.Pace();
        };
        for (int i = 0; i < 30; ++i) frame();
        const bool ok = ClickObject("OkButton");
        for (int i = 0; ok && i < 30; ++i) frame();
        const bool started = ok && ClickObject("StartButton");
        bool onCamera = false;
        for (int i = 0; started && i < 600 && !onCamera; ++i) {
            frame();
            onCamera = engine::SceneManager::GetActiveScene().name() == "BrevanCamera";
        }
        for (int i = 0; onCamera && i < 60; ++i) frame();
        if (!onCamera) {
            window.Finish();
            return state.SkipWithError("the window did not reach the camera screen");
        }
        const auto start = Clock::now();
        const double cpu = ProcessCpuSeconds();
        long frames = 0;
        while (Clock::now() - start < std::chrono::seconds(5)) {
            frame();
            ++frames;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["frames/s"] = double(frames) / wall;
        state.counters["cores"] = (ProcessCpuSeconds() - cpu) / wall;
        window.Finish();
    }
}
BENCHMARK(BM_Window_CameraFrameRate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---------------------------------------------------------------- the first start

// Frames of a first start for two seconds of wall time at 60 Hz, the popup's OK tapped
// after the first second (which saves the settings for the first time). The worst frame
// after the first one (which loads the scene), and the first frame itself.
void BM_FirstStart_WorstFrame(benchmark::State& state) {
    double worst = 0, first = 0, saveFrame = 0;
    long long worstAt = 0;
    for (auto _ : state) {
        Home home;
        const auto start = Clock::now();
        if (!home.Open()) return state.SkipWithError(home.error.c_str());
        home.Frame();
        first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        bool clicked = false;
        const auto firstDone = Clock::now();
        for (long long frame = 1; Clock::now() - start < std::chrono::seconds(2); ++frame) {
            // Paced at 60 Hz as a display paces it: work on other threads goes on meanwhile.
            std::this_thread::sleep_until(firstDone + frame * std::chrono::microseconds(16667));
            const bool clickNow = !clicked && Clock::now() - start > std::chrono::seconds(1);
            if (clickNow && !ClickObject("OkButton"))
                return state.SkipWithError("no consent popup to close");
            clicked = clicked || clickNow;
            const auto before = Clock::now();
            home.Frame();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            if (ms > worst) {
                worst = ms;
                worstAt = frame;
            }
            if (clickNow) saveFrame = ms;
            if (std::getenv("OSTRELLE_BENCH_FRAME_TIMES") && ms > 5)
                std::fprintf(stderr, "frame %lld: %.1f ms (step %.1f, present %.1f)\n", frame, ms,
                             home.stepMs, home.presentMs);
        }
        if (!fs::exists(home.dir.path / "config" / "codec-key.xml"))
            return state.SkipWithError("the settings were not saved");
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_at"] = static_cast<double>(worstAt);
    state.counters["first_ms"] = first;
    state.counters["save_frame_ms"] = saveFrame;
}
BENCHMARK(BM_FirstStart_WorstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---------------------------------------------------------------- the settings codec

struct CodecKeyFile {
    TempDir dir;
    fs::path file;
    CodecKeyFile() {
        file = dir.path / "codec-key.xml";
        fs::copy_file(
            fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tests/fixtures/codec/codec-key.xml",
            file);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EncryptionTips::SetKeyFile(file);
    }
    ~CodecKeyFile() { EncryptionTips::SetKeyFile({}); }
};

// A load's codec part: the stored text to the record's JSON, the key file checked already.
void BM_SettingsLoad_Codec(benchmark::State& state) {
    const CodecKeyFile key;
    const auto stored = EncryptionTips::EncryptBigData(SerializeLocalSaveData(LocalSaveData()));
    if (!stored) return state.SkipWithError("no record");
    for (auto _ : state) benchmark::DoNotOptimize(EncryptionTips::DecryptBigData(*stored));
}
BENCHMARK(BM_SettingsLoad_Codec)->Unit(benchmark::kMicrosecond);

// The same blocks through EVP_PKEY_decrypt with a key and context made beforehand.
void BM_SettingsLoad_RawDecrypt(benchmark::State& state) {
    const CodecKeyFile key;
    const auto stored = EncryptionTips::EncryptBigData(SerializeLocalSaveData(LocalSaveData()));
    const auto bytes = stored ? EncryptionTips::FromBase64(*stored) : std::nullopt;
    const auto privateKey = CodecKey::LoadPrivateKey(key.file);
    const auto ctx = privateKey ? CodecKey::CipherContext(privateKey.get(), false) : nullptr;
    if (!bytes || !ctx) return state.SkipWithError("no key");
    std::vector<unsigned char> out(256);
    for (auto _ : state) {
        for (size_t at = 0; at < bytes->size(); at += 256) {
            size_t written = out.size();
            EVP_PKEY_decrypt(ctx.get(), out.data(), &written, bytes->data() + at, 256);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_SettingsLoad_RawDecrypt)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the table

struct Figures {
    double realMs = 0, cpuMs = 0;
    std::map<std::string, double> counters;
};

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Figures> figures;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // The adjusted times are in the run's unit.
            const double toMs = 1000 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            Figures& f = figures[r.benchmark_name()];
            f.realMs = r.GetAdjustedRealTime() * toMs;
            f.cpuMs = r.GetAdjustedCPUTime() * toMs;
            for (const auto& [name, c] : r.counters) f.counters[name] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

const Figures* Find(const Collector& c, const std::string& prefix) {
    for (const auto& [name, f] : c.figures)
        if (name.rfind(prefix, 0) == 0) return &f;
    return nullptr;
}

void Row(const char* what, double program, double bare, const char* goal) {
    // A bare figure below 0 means there is none for this row; a program figure below 0, that
    // its benchmark did not run (filtered out or skipped).
    if (program < 0)
        std::printf("%-44s %10s %10s %9s   %s\n", what, "not run", "", "", goal);
    else if (bare > 0)
        std::printf("%-44s %10.2f %10.2f %8.2fx   %s\n", what, program, bare, program / bare, goal);
    else if (bare == 0)
        std::printf("%-44s %10.2f %10.2f %9s   %s\n", what, program, bare, "", goal);
    else
        std::printf("%-44s %10.2f %10s %9s   %s\n", what, program, "", "", goal);
}

void PrintTable(const Collector& c) {
    auto get = [&](const char* name, auto pick) -> double {
        const Figures* f = Find(c, name);
        return f ? pick(*f) : -1;
    };
    auto real = [](const Figures& f) { return f.realMs; };
    auto cpu = [](const Figures& f) { return f.cpuMs; };
    auto counter = [](const char* n) {
        return [n](const Figures& f) { return f.counters.count(n) ? f.counters.at(n) : -1; };
    };
    std::printf("\n%-44s %10s %10s %9s   %s\n", "measure", "program", "bare", "ratio", "goal");
    Row("exec to first home frame, ms", get("BM_Start_FirstHomeFrame", real),
        get("BM_Start_Bare", real), "at most 2.5x");
    Row("  a normal start (key and settings there), ms", get("BM_Start_NormalHomeFrame", real),
        get("BM_Start_Bare", real), "at most 1.5x");
    Row("steady home frame, process CPU ms", get("BM_Frame_Home/", cpu), get("BM_Frame_Bare/", cpu),
        "idle frames cost no rasterising");
    Row("  with the consent popup, CPU ms", get("BM_Frame_HomeConsentPopup", cpu),
        get("BM_Frame_Bare/", cpu), "");
    Row("allocations per steady home frame", get("BM_Frame_Home/", counter("allocs/frame")),
        get("BM_Frame_Bare/", counter("allocs/frame")), "none by our code");
    Row("peak RSS, 600 home frames, MiB", get("BM_PeakRss_Home600", counter("peak_MiB")),
        get("BM_PeakRss_Bare600", counter("peak_MiB")), "at most 1.5x");
    Row("first start, worst frame after the first, ms",
        get("BM_FirstStart_WorstFrame", counter("worst_ms")), -1, "no frame over 20 ms");
    Row("  the frame of the first save, ms",
        get("BM_FirstStart_WorstFrame", counter("save_frame_ms")), -1, "");
    Row("settings load (codec part), us", get("BM_SettingsLoad_Codec", real) * 1000,
        get("BM_SettingsLoad_RawDecrypt", real) * 1000, "at most 1.2x");
    std::printf("camera screen (bare: a 720x1280 picture uploaded and drawn each frame)\n");
    Row("camera frame, synthetic, 720x1280, CPU ms", get("BM_Frame_CameraSynthetic/720/1280", cpu),
        get("BM_Frame_BarePicture/720/1280", cpu), "at most 2x");
    Row("  a still picture, 720x1280, CPU ms", get("BM_Frame_CameraStill/720/1280", cpu),
        get("BM_Frame_BarePicture/720/1280", cpu), "at most 1.25x");
    Row("  synthetic, 1080x2400, CPU ms", get("BM_Frame_CameraSynthetic/1080/2400", cpu),
        get("BM_Frame_BarePicture/1080/2400", cpu), "at most 2x");
    Row("  a still picture, 1080x2400, CPU ms", get("BM_Frame_CameraStill/1080/2400", cpu),
        get("BM_Frame_BarePicture/1080/2400", cpu), "at most 1.25x");
    Row("  bare with a mountain-sized mesh, 720x1280, CPU ms",
        get("BM_Frame_BarePictureAndMesh/720/1280", cpu), get("BM_Frame_BarePicture/720/1280", cpu),
        "the floor for the mountain's triangles");
    Row("  a still picture against that floor, CPU ms", get("BM_Frame_CameraStill/720/1280", cpu),
        get("BM_Frame_BarePictureAndMesh/720/1280", cpu), "");
    Row("synthetic camera, turning picture, CPU ms", get("BM_SyntheticPicture_Turning", cpu),
        get("BM_PictureUpload", cpu), "at most its upload");
    Row("  allocations per turning picture",
        get("BM_SyntheticPicture_Turning", counter("allocs/frame")), -1, "none");
    Row("allocations per camera frame (synthetic)",
        get("BM_Frame_CameraSynthetic/720/1280", counter("allocs/frame")),
        get("BM_Frame_BarePicture/720/1280", counter("allocs/frame")), "");
    Row("clears per camera frame (synthetic)",
        get("BM_Frame_CameraSynthetic/720/1280", counter("clears/frame")), -1, "one per target");
    Row("peak RSS, 600 camera frames, synthetic, MiB",
        get("BM_PeakRss_CameraSynthetic600", counter("peak_MiB")),
        get("BM_PeakRss_BarePicture600", counter("peak_MiB")), "at most 1.5x");
    Row("  a still picture, MiB", get("BM_PeakRss_CameraStill600", counter("peak_MiB")),
        get("BM_PeakRss_BarePicture600", counter("peak_MiB")), "at most 1.5x");
    Row("desktop window, camera screen, 540x960, frames/s",
        get("BM_Window_CameraFrameRate", counter("frames/s")), -1, "at least 55");
    Row("  cores busy meanwhile", get("BM_Window_CameraFrameRate", counter("cores")), -1, "");
    Row("Start tap to the mountain, worst frame, ms",
        get("BM_CameraStart_WorstFrame", counter("worst_ms")), -1, "no frame over 33 ms");
    Row("  the first camera screen frame, ms",
        get("BM_CameraStart_WorstFrame", counter("first_camera_ms")), -1, "");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintTable(collector);
    benchmark::Shutdown();
    return 0;
}
