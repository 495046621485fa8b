#include "engine/host/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <unicode/putil.h>

#include <cmath>
#include <memory>

#include "engine/core/arriving_files.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/host/screen_locator.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/event_system.h"

// The page's side of the host (web_host.js).
extern "C" {
void ostrelle_page_show_end(const char* kind);
void ostrelle_page_open_url(const char* url);
void ostrelle_page_keep_awake(int awake);
void ostrelle_page_waiting_for_files(int waiting);
}

namespace engine {
namespace {

/// Degrees a CSS pixel of drag turns the view where there is no sensor (as on the desktop).
constexpr float kDragTurn = 0.25f;

/// The one run of the page; it lives as long as the page.
WebHost* g_host = nullptr;

/// Whether the page holds the screen on: the app asks for it with a sleep timeout of never
/// (the camera screen); the page takes the browser's wake lock then. -1 before the first frame.
int g_keepAwake = -1;

void FollowSleepTimeout() {
    const int awake = Screen::sleepTimeout() == SleepTimeout::NeverSleep ? 1 : 0;
    if (awake == g_keepAwake) return;
    g_keepAwake = awake;
    ostrelle_page_keep_awake(awake);
}

/// Whether the page shows that a load waits for files still on their way (the camera screen's,
/// when Start is tapped before they have come).
bool g_waiting = false;

void FollowWaiting() {
    const bool waiting = ArrivingFiles::awaited();
    if (waiting == g_waiting) return;
    g_waiting = waiting;
    ostrelle_page_waiting_for_files(waiting ? 1 : 0);
}

void FrameCallback() {
    WebHost* host = g_host;
    if (!host || host->hidden()) return;
    const bool going = host->Frame();
    FollowSleepTimeout();
    FollowWaiting();
    if (going) return;
    ostrelle_page_keep_awake(0);
    emscripten_cancel_main_loop();
    const int status = host->Finish();
    ostrelle_page_show_end(status == 0 ? "quit" : "error");
}

}  // namespace

WebHost::WebHost() = default;
WebHost::~WebHost() = default;

void WebHost::Launch(const HostOptions& options, Runtime::Registration registerApp) {
    // The page bundles ICU's data (cut to what text layout uses) in this folder.
    u_setDataDirectory("/icu");
    // Links open in a new tab of the browser, after the same checks as on the desktop.
    Application::SetUrlOpenMode(UrlOpenMode::LogOnly);
    Application::SetUrlObserver(
        [](const std::string& url) { ostrelle_page_open_url(url.c_str()); });
    auto host = std::make_unique<WebHost>();
    if (!host->Start(options, registerApp)) {
        const bool noGl = host->context_ <= 0 || !host->device_;
        host->Finish();
        ostrelle_page_show_end(noGl ? "nowebgl" : "error");
        return;
    }
    g_host = host.release();
    // One engine frame per animation frame; main() returns and the browser calls back.
    emscripten_set_main_loop(FrameCallback, 0, false);
}

bool WebHost::CreateSurface(HostOptions& options) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = false;  // the device draws into its own framebuffer and copies it here
    attrs.stencil = false;
    attrs.antialias = false;
    // The device uses WebGL 2's core only: asking for every extension the browser has costs
    // the start a call into the GPU process for each.
    attrs.enableExtensionsByDefault = false;
    // (The page made the context with these while the files arrived, index.html: the two
    // must agree.)
    context_ = static_cast<int>(emscripten_webgl_create_context("#canvas", &attrs));
    if (context_ <= 0) {
        LogError("web: this browser gives no WebGL 2 context");
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    emscripten_get_canvas_element_size("#canvas", &canvasWidth_, &canvasHeight_);
    canvasWidth_ = std::max(canvasWidth_, 1);
    canvasHeight_ = std::max(canvasHeight_, 1);
    device_ = GlesDevice::Create(canvasWidth_, canvasHeight_);
    if (!device_) return false;
    device_->SetPresenter(
        [this](GlesDevice& d) { d.BlitScreenToDefaultFramebuffer(canvasWidth_, canvasHeight_); });
    GraphicsDevice::SetCurrent(device_.get());
    options.width = canvasWidth_;
    options.height = canvasHeight_;
    return true;
}

void WebHost::Started(Runtime& runtime) {
    // Banners stay over their elements when a resize moves them.
    banners_.Hook(runtime.world());
    last_ = emscripten_get_now() / 1000.0;
}

bool WebHost::PumpInput(Runtime&) {
    // The page's events arrived between frames through the functions below.
    return true;
}

float WebHost::FrameTime() {
    const double now = emscripten_get_now() / 1000.0;
    const float dt = static_cast<float>(now - last_);
    last_ = now;
    return mathf::Clamp(dt, 0.0f, 0.1f);  // a stalled or hidden page must not jump the clock
}

void WebHost::Present() {
    device_->Present();
}

void WebHost::ReleaseSurface() {
    if (device_) {
        GraphicsDevice::SetCurrent(nullptr);
        device_.reset();
    }
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    context_ = 0;
}

void WebHost::Resize(int width, int height, float safeLeft, float safeTop, float safeRight,
                     float safeBottom) {
    if (width < 1 || height < 1 || !device_) return;
    canvasWidth_ = width;
    canvasHeight_ = height;
    const float w = std::max(0.0f, static_cast<float>(width) - safeLeft - safeRight);
    const float h = std::max(0.0f, static_cast<float>(height) - safeTop - safeBottom);
    const Rect safe(safeLeft, safeBottom, w, h);  // the engine's origin is the bottom-left
    if (width == Screen::width() && height == Screen::height() && safe == Screen::safeArea())
        return;
    device_->ResizeScreen(width, height);
    Screen::SetSize(width, height);
    Screen::SetSafeArea(safe);
    // As in the desktop window: every fitter fits once more, in the next frame's after-update
    // step, before the banners follow their elements in its layout step.
    Screen::RequestRefit();
    banners_.FollowNextLayout();
}

Vector2 WebHost::ScreenPoint(float x, float y) const {
    const float sx = static_cast<float>(Screen::width()) / static_cast<float>(canvasWidth_);
    const float sy = static_cast<float>(Screen::height()) / static_cast<float>(canvasHeight_);
    return Vector2(x * sx, static_cast<float>(Screen::height()) - y * sy);
}

void WebHost::Touch(int finger, TouchPhase phase, float x, float y) {
    Input::QueueTouch(finger, phase, ScreenPoint(x, y));
}

void WebHost::Turn(float dx, float dy) {
    // Like looking around: dragging right turns the view right, down tilts it down.
    dragAttitude_.TurnHeading(-dx * kDragTurn);
    dragAttitude_.Tilt(-dy * kDragTurn);
    Input::SetAttitude(dragAttitude_.value());
    Input::SetGravity(dragAttitude_.gravity());
}

}  // namespace engine

using engine::g_host;

extern "C" {

EMSCRIPTEN_KEEPALIVE void ostrelle_web_touch(int id, int phase, float x, float y) {
    if (!g_host || phase < 0 || phase > 4 || id < 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    g_host->Touch(id, static_cast<engine::TouchPhase>(phase), x, y);
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_file_coming(const char* path) {
    if (path && *path) engine::ArrivingFiles::Expect(path);
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_files_arrived() {
    engine::ArrivingFiles::AllArrived();
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_back() {
    if (!g_host) return;
    // A press and its release: one frame sees the key go down, the next sees it go up.
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_resize(int width, int height, float safeLeft, float safeTop,
                                              float safeRight, float safeBottom) {
    if (g_host) g_host->Resize(width, height, safeLeft, safeTop, safeRight, safeBottom);
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_visibility(int hidden) {
    if (!g_host) return;
    g_host->Hidden(hidden != 0);
    engine::LogInfo(hidden ? "web: the page is hidden; paused" : "web: the page is shown again");
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_attitude(float x, float y, float z, float w) {
    if (!g_host) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return;
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length < 0.5f || length > 1.5f) return;  // not a rotation
    const engine::Quaternion q(x / length, y / length, z / length, w / length);
    engine::Input::SetAttitude(q);
    engine::Input::SetGravity(engine::DeviceAttitude::GravityOf(q));
}

EMSCRIPTEN_KEEPALIVE void ostrelle_web_turn(float dx, float dy) {
    if (g_host && std::isfinite(dx) && std::isfinite(dy)) g_host->Turn(dx, dy);
}

EMSCRIPTEN_KEEPALIVE int ostrelle_web_over_control(float x, float y) {
    if (!g_host || !std::isfinite(x) || !std::isfinite(y)) return 0;
    // Nothing follows the attitude (a frozen shot, where the finger paints): no turn.
    if (!engine::Input::gyro().followed) return 1;
    return engine::EventSystem::RaycastAll(g_host->ScreenPoint(x, y)).empty() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int ostrelle_web_tap_reaches(const char* name, float x, float y) {
    if (!g_host || !name || !std::isfinite(x) || !std::isfinite(y)) return 0;
    const auto hits = engine::EventSystem::RaycastAll(g_host->ScreenPoint(x, y));
    if (hits.empty()) return 0;
    for (engine::SceneObject* o = hits.front().gameObject.Get(); o; o = o->parent())
        if (o->name() == name) return 1;
    return 0;
}

EMSCRIPTEN_KEEPALIVE int ostrelle_web_locate(const char* name, float* xy) {
    if (!g_host || !name || !xy) return 0;
    std::string why;
    const auto c = engine::ScreenLocator::ClickPoint(name, why);
    if (!c) return 0;
    xy[0] = c->x;
    xy[1] = static_cast<float>(engine::Screen::height()) - c->y;
    return 1;
}
}
