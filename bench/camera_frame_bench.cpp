// A whole camera-mode frame at 1080 x 1920 on the offscreen context (llvmpipe), against a
// bare GLES program that draws the same two things with the same shaders: the live picture
// as a textured quad (its 720 x 1280 frame uploaded each frame) and the mountain mesh; and
// steady home-screen frames. The app's frames also report the heap allocations the main
// thread makes per frame (OSTRELLE_BENCH_TRACE_ALLOCS=1 prints where each one of the last
// measured frame came from, as offsets for addr2line -f -C -e <this benchmark>).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_types.h"
#include "bench/allocation_count.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/math.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/host/host_options.h"
#include "engine/host/runtime.h"
#include "engine/host/screen_locator.h"
#include "engine/input/input.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/gles_device.h"
#include "engine/render/graphics_device.h"
#include "engine/render/stratovolcano.h"

namespace {

constexpr int kScreenW = 1080, kScreenH = 1920;
// The picture and the screen share one shape, 720 / 1280 = 1080 / 1920 = 0.5625, so the quad
// covers the screen with no border.
constexpr int kFrameW = 720, kFrameH = 1280;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------- the bare program

struct Bare {
    // The destructor reads these two to see what there is to release.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, colour = 0, depth = 0, frameTex = 0;
    GLuint quadProgram = 0, mountainProgram = 0;
    GLuint quadVao = 0, mountainVao = 0;
    GLsizei mountainIndices = 0;
    std::vector<unsigned char> frame;

    static GLuint Compile(GLenum kind, const std::string& text) {
        GLuint s = glCreateShader(kind);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    }
    // Both stages share a base name: "mountain" loads mountain.vert and mountain.frag.
    static GLuint Program(const std::string& name) {
        const fs::path dir = fs::path(OSTRELLE_SOURCE_ASSETS) / "shaders";
        GLuint p = glCreateProgram();
        glAttachShader(p, Compile(GL_VERTEX_SHADER, ReadText(dir / (name + ".vert"))));
        glAttachShader(p, Compile(GL_FRAGMENT_SHADER, ReadText(dir / (name + ".frag"))));
        glLinkProgram(p);
        return p;
    }

    bool Open() {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (!eglInitialize(display, nullptr, nullptr)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        eglChooseConfig(display, configAttrs, &config, 1, &n);
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        // When no config matched, n is 0 and the context is asked for without one; nothing here
        // draws to a surface that would need it.
        context =
            eglCreateContext(display, n ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttrs);
        if (context == EGL_NO_CONTEXT) return false;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);

        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kScreenW, kScreenH);
        // The quad needs no depth, but the mountain is tested against itself, so the target
        // carries a depth buffer of the same size.
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kScreenW, kScreenH);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

        glGenTextures(1, &frameTex);
        glBindTexture(GL_TEXTURE_2D, frameTex);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kFrameW, kFrameH);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // A flat grey picture of 3,686,400 bytes. Its content never changes, yet Frame uploads it
        // each time so that the transfer is part of the cost.
        frame.assign(static_cast<size_t>(kFrameW) * kFrameH * 4, 128);

        quadProgram = Program("unlit_texture");
        mountainProgram = Program("mountain");

        // The quad: a unit square scaled to the frame, seen by an orthographic camera.
        const float quad[] = {-0.5f, -0.5f, 0, 0, 0, 0.5f,  -0.5f, 0, 1, 0,
                              0.5f,  0.5f,  0, 1, 1, -0.5f, 0.5f,  0, 0, 1};
        const unsigned short quadIdx[] = {0, 1, 2, 0, 2, 3};
        GLuint buffers[4];
        glGenBuffers(4, buffers);
        glGenVertexArrays(1, &quadVao);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // A vertex is five floats, 20 bytes: position at byte 0 and texture coordinate at byte 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        // Attribute 2 has no array in the quad's vertex array object, so a shader that reads it
        // gets this constant white at every vertex.
        glVertexAttrib4f(2, 1, 1, 1, 1);
        // The element buffer binding is stored in the bound vertex array object, so each index
        // buffer must be bound while its own object is.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIdx, quadIdx, GL_STATIC_DRAW);

        // The mountain: the shipped mesh's positions, colours and normals.
        const engine::Mesh m = engine::BuildStratovolcano({});
        // Ten floats a vertex: three of position, four of colour, three of normal. That makes the
        // stride of 40 bytes and the offsets 0, 12 and 28 set below; a change to this layout must
        // change them too.
        std::vector<float> v;
        // One index reads all three lists, so the mesh must have a colour and a normal for each
        // vertex. Colour bytes are scaled to 0..1, so 255 becomes 1.
        for (size_t i = 0; i < m.vertices().size(); ++i) {
            const auto p = m.vertices()[i];
            const auto c = m.colors32()[i];
            const auto nn = m.normals()[i];
            v.insert(v.end(), {p.x, p.y, p.z, c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f,
                               nn.x, nn.y, nn.z});
        }
        // Copied into 32-bit indices to match the GL_UNSIGNED_INT of the draw call in Frame.
        std::vector<unsigned> idx(m.triangles().begin(), m.triangles().end());
        mountainIndices = static_cast<GLsizei>(idx.size());
        glGenVertexArrays(1, &mountainVao);
        glBindVertexArray(mountainVao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * 4), v.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 40, nullptr);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(28));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        // Unbound so that later buffer bindings cannot alter the mountain's stored state.
        glBindVertexArray(0);
        return true;
    }

    // Every state the two draws depend on is set again here, since the mountain leaves depth
    // testing on and its own program bound.
    void Frame() {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kScreenW, kScreenH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // The picture of this frame, then the quad filling the screen's height.
        glBindTexture(GL_TEXTURE_2D, frameTex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameW, kFrameH, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.data());
        // With the test off the quad writes no depth either, and its place in the view cannot hide
        // anything.
        glDisable(GL_DEPTH_TEST);
        glUseProgram(quadProgram);
        // The view is one unit per picture pixel: halfH is 640 and halfW is 640 * 1080 / 1920 =
        // 360, which fits the 720 x 1280 quad exactly.
        const float halfH = kFrameH * 0.5f, halfW = halfH * kScreenW / kScreenH;
        // Read from the right: the unit quad grows to picture size, moves 10 units ahead, has z
        // negated because GL looks down negative z, and is then projected. Depth 10 lies between
        // the planes at 0.3 and 100.
        const engine::Matrix4x4 ortho =
            engine::Matrix4x4::Ortho(-halfW, halfW, -halfH, halfH, 0.3f, 100) *
            engine::Matrix4x4::Scale({1, 1, -1}) * engine::Matrix4x4::Translate({0, 0, 10}) *
            engine::Matrix4x4::Scale({kFrameW, kFrameH, 1});
        glUniformMatrix4fv(glGetUniformLocation(quadProgram, "_MVP"), 1, GL_FALSE, ortho.m);
        glUniform4f(glGetUniformLocation(quadProgram, "_Color"), 1, 1, 1, 1);
        glBindVertexArray(quadVao);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);

        // The mountain 5 km ahead, depth cleared first as the virtual camera does.
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Culling is on for the mountain only and is switched off after its draw, so the next
        // frame's quad is drawn whichever way it winds.
        glEnable(GL_CULL_FACE);
        glUseProgram(mountainProgram);
        const engine::Matrix4x4 model = engine::Matrix4x4::Translate({0, -1.5f, 5000});
        // The eye sits at the origin with no rotation, so the view only negates z: the mountain at
        // z = 5000 lands at -5000, in front of a GL camera and within the far plane at 200000.
        const engine::Matrix4x4 view = engine::Matrix4x4::Scale({1, 1, -1});
        const engine::Matrix4x4 proj =
            engine::Matrix4x4::Perspective(53.13f, float(kScreenW) / kScreenH, 0.01f, 200000);
        // A name the linked program does not use gives location -1, and GL ignores a uniform set
        // there.
        auto u = [&](const char* name) { return glGetUniformLocation(mountainProgram, name); };
        glUniformMatrix4fv(u("_Model"), 1, GL_FALSE, model.m);
        glUniformMatrix4fv(u("_View"), 1, GL_FALSE, view.m);
        glUniformMatrix4fv(u("_Projection"), 1, GL_FALSE, proj.m);
        // The model matrix only translates, which leaves normals unchanged, so the identity
        // serves.
        glUniformMatrix4fv(u("_NormalMatrix"), 1, GL_FALSE, engine::Matrix4x4::identity().m);
        glUniform4f(u("_ClipPlanes"), 0.01f, 200000, 1, 0);
        glUniform4f(u("_HazeDistance"), 105000, 80000, 58000, 0);
        glUniform4f(u("_LightDirection"), 0.62f, -0.55f, 0.56f, 0);
        glUniform1f(u("_SnowLine"), 2500);
        glUniform1f(u("_TreeLine"), 1500);
        glUniform1f(u("_EarthCurvature"), 6.8e-8f);
        glUniform1f(u("_EyeHeight"), 1.5f);
        glBindVertexArray(mountainVao);
        glDrawElements(GL_TRIANGLES, mountainIndices, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_CULL_FACE);
        // Waits for the drawing to end; otherwise the timing would cover little more than queuing
        // the commands.
        glFinish();
    }

    ~Bare() {
        if (display != EGL_NO_DISPLAY) {
            // The context must stop being current before it is destroyed, and both steps need the
            // display, so that is terminated last.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }
};

void BM_BareQuadAndMountain(benchmark::State& state) {
    Bare bare;
    if (!bare.Open()) {
        state.SkipWithError("no surfaceless EGL context");
        return;
    }
    // Untimed frames first, so that one-off costs of the first draws stay out of the result.
    for (int i = 0; i < 5; ++i) bare.Frame();
    // OSTRELLE_BENCH_DUMP=<file.png>: what the bare program drew, to compare by eye.
    if (const char* dump = std::getenv("OSTRELLE_BENCH_DUMP")) {
        cv::Mat pixels(kScreenH, kScreenW, CV_8UC4);
        // Reads the framebuffer that Frame left bound. GL delivers the bottom row first in RGBA,
        // while imwrite expects the top row first in BGR, hence the flip and the conversion.
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
        cv::Mat upright, bgr;
        cv::flip(pixels, upright, 0);
        cv::cvtColor(upright, bgr, cv::COLOR_RGBA2BGR);
        cv::imwrite(dump, bgr);
    }
    for (auto _ : state) bare.Frame();
}
// Wall-clock time is used because llvmpipe rasterises on worker threads, whose work the main
// thread's CPU time would miss.
BENCHMARK(BM_BareQuadAndMountain)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- the camera screen

/// Times `frame` and counts the main thread's allocations in it.
template <class F>
void MeasureFrames(benchmark::State& state, F&& frame) {
    // Each iteration is one frame run inside CountAllocations, so the average is total allocations
    // over frames: 300 in 100 frames reports 3.
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        allocations += bench::CountAllocations(frame);
        ++frames;
    }
    // Runs after the timed loop, so an extra traced frame adds nothing to the times or the
    // allocation count.
    bench::TraceAllocations(frame);
    state.counters["allocs/frame"] =
        benchmark::Counter(frames ? static_cast<double>(allocations) / frames : 0);
    auto& device = static_cast<engine::GlesDevice&>(engine::GraphicsDevice::Current());
    // This ratio covers the device's whole life, warm-up frames included, and is 0 when nothing
    // was presented. A caller that wants the measured frames alone has to overwrite it.
    state.counters["skipped"] = benchmark::Counter(
        device.framesPresented() ? double(device.framesSkipped()) / device.framesPresented() : 0);
}

/// The program live on an offscreen context of its screen's size, on folders of its own that go
/// with it; `error` says why when it did not start.
struct LiveProgram {
    /// `camera` "still" is a landscape still picture written into the program's folder.
    LiveProgram(int width, int height, const std::string& camera, const char* scene) {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ostrelle-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temporary folder";
            return;
        }
        dir = pattern;
        engine::HostOptions o;
        o.headless = true;
        o.width = width;
        o.height = height;
        o.dataDir = dir / "data";
        o.configDir = dir / "config";
        o.camera = camera;
        if (camera == "still") {
            // cv::Mat takes rows before columns, so passing the portrait width first gives a
            // picture 1280 wide and 720 high.
            cv::Mat still(kFrameW, kFrameH, CV_8UC3, cv::Scalar(90, 140, 200));
            cv::imwrite((dir / "still.png").string(), still);
            o.camera = "file:" + (dir / "still.png").string();
        }
        // The context comes before the runtime, which draws on it. Each early return from here on
        // leaves runtime null, and ok() reports that as failure.
        context = engine::EglOffscreenContext::Create(width, height, &error);
        if (!context) return;
        runtime = engine::Runtime::Create(o, RegisterAppTypes, error);
        if (!runtime) return;
        runtime->InstallDrawing();
        // A null scene means the runtime's own first scene, which the message below calls Home.
        const bool loaded =
            scene ? engine::SceneManager::LoadScene(scene) : runtime->LoadFirstScene();
        if (!loaded) {
            error = std::string("the scene ") + (scene ? scene : "Home") + " did not load";
            // Dropping the runtime makes ok() false, so a failed load looks to callers like any
            // other failed start.
            runtime.reset();
        }
    }
    ~LiveProgram() {
        // Members would be destroyed only after this body, when the folder is already gone.
        // Resetting them here ends the runtime while its context and its folder still exist.
        runtime.reset();
        context.reset();
        std::error_code ignored;
        // The error_code form keeps a failed removal from throwing out of a destructor; dir is
        // empty when no folder was made.
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    bool ok() const { return runtime != nullptr; }
    /// One frame at 60 Hz, presented.
    void Frame() {
        // The step is a fixed 1/60 s however long the frame really takes, so a slow machine runs
        // through the same simulated time as a fast one.
        runtime->world().Step(1.0f / 60);
        engine::GraphicsDevice::Current().Present();
    }

    fs::path dir;
    std::string error;
    std::unique_ptr<engine::EglOffscreenContext> context;
    std::unique_ptr<engine::Runtime> runtime;
};

/// The camera scene live on the offscreen context, in camera mode, with `camera` as source.
void CameraModeFrames(benchmark::State& state, const std::string& camera) {
    // Declared before the lambda that refers to it, and kept alive until measuring is over.
    LiveProgram program(kScreenW, kScreenH, camera, "BrevanCamera");
    if (!program.ok()) return state.SkipWithError(program.error.c_str());
    auto frame = [&] {
        program.Frame();
        // Ends the frame as the bare program's does, so the two times cover the same extent of
        // work.
        glFinish();
    };
    for (int i = 0; i < 30; ++i) frame();  // the feed starts, caches fill
    MeasureFrames(state, frame);
}

void BM_CameraModeFrame_Synthetic(benchmark::State& state) {
    CameraModeFrames(state, "synthetic");
}
void BM_CameraModeFrame_StillPicture(benchmark::State& state) {
    CameraModeFrames(state, "still");
}
// Paint mode after a shot, a finger resting on the frozen picture after a stroke: nothing
// drawn changes, so the frames skip the rasteriser ("skipped" near 1).
void BM_PaintModeFrame_RestingFinger(benchmark::State& state) {
    LiveProgram program(kScreenW, kScreenH, "synthetic", "BrevanCamera");
    if (!program.ok()) return state.SkipWithError(program.error.c_str());
    auto frame = [&] { program.Frame(); };
    for (int i = 0; i < 30; ++i) frame();
    engine::SceneObject* shot = engine::SceneObject::Find("ShotButton");
    // A missing button and a button without a rectangle both end in the same skip.
    const auto r = shot ? engine::ScreenLocator::RectOf(shot) : std::nullopt;
    if (!r) return state.SkipWithError("no shot button");
    // Press and release are queued together with no frame between them; the ten frames after give
    // the program time to act on the tap.
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, r->center());
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, r->center());
    for (int i = 0; i < 10; ++i) frame();
    // The middle of the screen, (540, 960). This touch has id 1, apart from the tap's 0, and never
    // gets an Ended, so the finger stays down to the end.
    const engine::Vector2 at(kScreenW * 0.5f, kScreenH * 0.5f);
    engine::Input::QueueTouch(1, engine::TouchPhase::Began, at);
    frame();
    // Ten moves of 8 pixels, one per frame, take the finger from x = 540 to x = 620.
    for (int i = 1; i <= 10; ++i) {
        engine::Input::QueueTouch(1, engine::TouchPhase::Moved, at + engine::Vector2(i * 8.f, 0));
        frame();
    }
    // Equals the last Moved position, 10 * 8 = 80 to the right, so resting adds no further
    // movement.
    const engine::Vector2 rest = at + engine::Vector2(80, 0);
    auto resting = [&] {
        engine::Input::QueueTouch(1, engine::TouchPhase::Stationary, rest);
        frame();
    };
    // Frames still changed by the stroke pass here, before the counters are read.
    for (int i = 0; i < 10; ++i) resting();
    auto& device = static_cast<engine::GlesDevice&>(engine::GraphicsDevice::Current());
    // Taken after the warm-up, so the differences below leave out the frames that drew the scene,
    // the shot and the stroke.
    const long long presented = device.framesPresented(), skipped = device.framesSkipped();
    MeasureFrames(state, resting);
    // Replaces the lifetime ratio set by MeasureFrames: with 100 frames presented since and 99 of
    // them skipped it reads 0.99.
    state.counters["skipped"] =
        double(device.framesSkipped() - skipped) / double(device.framesPresented() - presented);
}

BENCHMARK(BM_CameraModeFrame_Synthetic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintModeFrame_RestingFinger)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraModeFrame_StillPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Taps the centre of the active object of that name, as a script's click does.
bool ClickObject(const char* name);

// A share from paint mode as a window runs it (frames paced at 60 Hz, the write not waited
// for frame by frame): the worst frame from the tap on Share until the saved-picture notice,
// and the frame that reads the screen ("share_ms"). No timing of its own: see the counters.
void BM_ShareFrames_Worst(benchmark::State& state) {
    LiveProgram program(kScreenW, kScreenH, "synthetic", "BrevanCamera");
    if (!program.ok()) return state.SkipWithError(program.error.c_str());
    engine::SceneManager::SetRepeatableLoads(false);
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        program.Frame();
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    double worst = 0, shareFrame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) timed();
        if (!ClickObject("ShotButton")) return state.SkipWithError("no shot button");
        for (int i = 0; i < 10; ++i) timed();
        if (!ClickObject("ShareButton")) return state.SkipWithError("no share button");
        const auto start = std::chrono::steady_clock::now();
        bool dressed = false;
        for (int frame = 1; frame <= 120; ++frame) {
            std::this_thread::sleep_until(start + frame * std::chrono::microseconds(16667));
            const double ms = timed();
            worst = std::max(worst, ms);
            if (std::getenv("OSTRELLE_BENCH_FRAME_TIMES") && ms > 20)
                std::fprintf(stderr, "frame %d: %.1f ms\n", frame, ms);
            // The frame after the one that dresses the screen reads it.
            const bool ad = engine::SceneObject::Find("AdArea") != nullptr;
            if (dressed && !ad && shareFrame == 0) shareFrame = ms;
            dressed = dressed || ad;
            if (engine::SceneObject::Find("ShotButton") && frame > 30) break;
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["share_ms"] = shareFrame;
}
BENCHMARK(BM_ShareFrames_Worst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---------------------------------------------------------------- the home screen

/// Taps the centre of the active object of that name, as a script's click does.
bool ClickObject(const char* name) {
    // False means no object of that name, or one without a screen rectangle. True means only that
    // the tap is queued; the caller must run frames for it to take effect.
    engine::SceneObject* o = engine::SceneObject::Find(name);
    if (!o) return false;
    const auto r = engine::ScreenLocator::RectOf(o);
    if (!r) return false;
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, r->center());
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, r->center());
    return true;
}

/// Steady frames of the home screen at 720 x 1280, as the headless program draws them (the
/// first start: the consent popup open), or with the popup closed by its OK button.
void HomeFrames(benchmark::State& state, bool closePopup) {
    const engine::HostOptions defaults;
    // Size and camera come from the default options, and the null scene selects the program's
    // first one.
    LiveProgram program(defaults.width, defaults.height, defaults.camera, nullptr);
    if (!program.ok()) return state.SkipWithError(program.error.c_str());
    auto frame = [&] { program.Frame(); };
    // Sixty steps of 1/60 s, one simulated second, for the screen to settle.
    for (int i = 0; i < 60; ++i) frame();
    if (closePopup) {
        // A missing button skips the benchmark, since the figures would otherwise describe a
        // screen in another state than the one asked for.
        if (!ClickObject("OkButton")) return state.SkipWithError("no consent popup to close");
        // Another simulated second, so that the closing itself is not measured.
        for (int i = 0; i < 60; ++i) frame();
    }
    MeasureFrames(state, frame);
}

void BM_HomeFrame_ConsentPopup(benchmark::State& state) {
    // The popup is left as the start shows it, so no tap is queued in this variant.
    HomeFrames(state, false);
}
void BM_HomeFrame(benchmark::State& state) {
    HomeFrames(state, true);
}
BENCHMARK(BM_HomeFrame_ConsentPopup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
