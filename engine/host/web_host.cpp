#include "engine/host/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <unicode/putil.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/host/banner_follower.h"
#include "engine/host/device_attitude.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/gles_device.h"

// The page's side of the host (web_host.js).
extern "C" {
void ostrelle_page_show_end(const char* message);
void ostrelle_page_open_url(const char* url);
}

namespace engine {
namespace {

/// Degrees a CSS pixel of drag turns the view where there is no sensor (as the desktop's).
constexpr float kDragTurn = 0.25f;

struct WebRun {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<GlesDevice> device;
    std::unique_ptr<Runtime> runtime;
    BannerFollower banners;
    bool relayout = false;
    bool hidden = false;
    bool ended = false;
    double lastTime = 0;
    int canvasWidth = 0, canvasHeight = 0;
    DeviceAttitude dragAttitude;
};

WebRun* g_run = nullptr;

Rect SafeAreaFromInsets(int width, int height, float left, float top, float right, float bottom) {
    const float w = std::max(0.0f, static_cast<float>(width) - left - right);
    const float h = std::max(0.0f, static_cast<float>(height) - top - bottom);
    return Rect(left, bottom, w, h);  // the engine's origin is the bottom-left
}

void End(const char* message) {
    if (!g_run || g_run->ended) return;
    g_run->ended = true;
    emscripten_cancel_main_loop();
    g_run->runtime.reset();
    g_run->device.reset();
    ostrelle_page_show_end(message);
}

void Frame() {
    WebRun& run = *g_run;
    if (run.ended) return;
    const double now = emscripten_get_now() / 1000.0;
    // A stalled or hidden page must not jump the clock.
    const float dt = mathf::Clamp(static_cast<float>(now - run.lastTime), 0.0f, 0.1f);
    run.lastTime = now;
    if (run.hidden) return;
    emscripten_webgl_make_context_current(run.context);
    run.runtime->world().Step(dt);
    run.device->Present();
    if (Resources::requiredAssetFailures() > 0) {
        LogError("web: a data file the application needs could not be loaded; stopping");
        End("error");
        return;
    }
    if (Application::quitRequested()) End("quit");
}

}  // namespace

int RunWeb(const HostOptions& options, Runtime::Registration registerApp) {
    // The page bundles ICU's data (cut to text layout's) in this folder.
    u_setDataDirectory("/icu");
    // Links open in a new tab of the browser, after the same checks as on the desktop.
    Application::SetUrlOpenMode(UrlOpenMode::LogOnly);
    Application::SetUrlObserver(
        [](const std::string& url) { ostrelle_page_open_url(url.c_str()); });
    auto run = std::make_unique<WebRun>();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = false;  // the device draws into its own framebuffer and copies it here
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    run->context = emscripten_webgl_create_context("#canvas", &attrs);
    if (run->context <= 0) {
        LogError("web: this browser gives no WebGL 2 context");
        ostrelle_page_show_end("nowebgl");
        return 1;
    }
    emscripten_webgl_make_context_current(run->context);
    int width = 0, height = 0;
    emscripten_get_canvas_element_size("#canvas", &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    run->canvasWidth = width;
    run->canvasHeight = height;
    run->device = GlesDevice::Create(width, height);
    if (!run->device) {
        ostrelle_page_show_end("nowebgl");
        return 1;
    }
    GlesDevice* device = run->device.get();
    WebRun* self = run.get();
    device->SetPresenter([self](GlesDevice& d) {
        d.BlitScreenToDefaultFramebuffer(self->canvasWidth, self->canvasHeight);
    });
    GraphicsDevice::SetCurrent(device);

    HostOptions o = options;
    o.width = width;
    o.height = height;
    std::string error;
    run->runtime = Runtime::Create(o, registerApp, error);
    if (!run->runtime) {
        LogError("web: " + error);
        ostrelle_page_show_end("error");
        return 1;
    }
    run->runtime->InstallDrawing();
    if (!run->runtime->LoadFirstScene()) {
        ostrelle_page_show_end("error");
        return 1;
    }
    run->runtime->world().AddHook(World::Phase::Layout, [self] {
        self->banners.Notice();
        if (self->relayout) self->banners.Follow();
        self->relayout = false;
    });
    run->lastTime = emscripten_get_now() / 1000.0;
    g_run = run.release();  // lives as long as the page
    // One engine frame per animation frame; main() returns and the browser calls back.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}

}  // namespace engine

using engine::g_run;
using engine::Input;
using engine::Screen;
using engine::TouchPhase;

extern "C" {

EMSCRIPTEN_KEEPALIVE void ostrelle_web_touch(int id, int phase, float x, float y) {
    if (!g_run || g_run->ended || phase < 0 || phase > 4) return;
    // Canvas pixels from the top-left to the engine's screen pixels from the bottom-left.
    const float sx = static_cast<float>(Screen::width()) / std::max(1, g_run->canvasWidth);
    const float sy = static_cast<float>(Screen::height()) / std::max(1, g_run->canvasHeight);
    Input::QueueTouch(id, static_cast<TouchPhase>(phase),
                      engine::Vector2(x * sx, static_cast<float>(Screen::height()) - y * sy));
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_back() {
    if (!g_run || g_run->ended) return;
    // A press and its release: the next frame sees the key go down, the one after it go up.
    Input::QueueKey(engine::KeyCode::Escape, true);
    Input::QueueKey(engine::KeyCode::Escape, false);
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_resize(int width, int height, float safeLeft, float safeTop,
                                              float safeRight, float safeBottom) {
    if (!g_run || g_run->ended || width < 1 || height < 1) return;
    g_run->canvasWidth = width;
    g_run->canvasHeight = height;
    const engine::Rect safe =
        engine::SafeAreaFromInsets(width, height, safeLeft, safeTop, safeRight, safeBottom);
    if (width == Screen::width() && height == Screen::height() && safe == Screen::safeArea())
        return;
    g_run->device->ResizeScreen(width, height);
    Screen::SetSize(width, height);
    Screen::SetSafeArea(safe);
    // As on the desktop: every fitter fits once more, then the banners follow their elements.
    Screen::RequestRefit();
    g_run->relayout = true;
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_visibility(int hidden) {
    if (!g_run || g_run->ended) return;
    g_run->hidden = hidden != 0;
    engine::LogInfo(hidden ? "web: the page is hidden; paused" : "web: the page is shown again");
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_attitude(float x, float y, float z, float w) {
    if (!g_run || g_run->ended) return;
    const engine::Quaternion q(x, y, z, w);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return;
    Input::SetAttitude(q);
    Input::SetGravity(engine::DeviceAttitude::GravityOf(q));
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_turn(float dx, float dy) {
    if (!g_run || g_run->ended) return;
    // Like looking around: dragging right turns the view right, down tilts it down.
    g_run->dragAttitude.TurnHeading(-dx * engine::kDragTurn);
    g_run->dragAttitude.Tilt(-dy * engine::kDragTurn);
    Input::SetAttitude(g_run->dragAttitude.value());
    Input::SetGravity(g_run->dragAttitude.gravity());
}
}
