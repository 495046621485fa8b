#include "engine/host/desktop_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/host/headless_host.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/platform/sdl_library.h"
#include "engine/render/camera.h"
#include "engine/render/sdl_gl_window.h"
#include "engine/text/font.h"

namespace engine {
namespace {

std::string TimestampName() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "screenshot-%Y-%m-%d-%H%M%S.png", &local);
    return buf;
}

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

/// Starts SDL's video on a real display; otherwise the reason there is none. Left to
/// itself SDL falls back to a driver that draws nowhere, and the program would run
/// invisibly until killed.
std::optional<std::string> StartVideo(const SdlLibrary& sdl) {
    if (!Set("SDL_VIDEODRIVER")) {
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return "DISPLAY is not set";
        // Only the display servers that are named; an explicit SDL_VIDEODRIVER still wins.
        sdl.SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") && Set("WAYLAND_DISPLAY") ? "x11,wayland"
                                          : Set("DISPLAY")                         ? "x11"
                                                                                   : "wayland");
    }
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(sdl.GetError());
    const char* current = sdl.GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if (driver == "offscreen" || driver == "dummy") {
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return "SDL's '" + driver + "' video driver shows nothing";
    }
    return std::nullopt;
}

/// The window for the screen asked for, scaled down to fit the display it opens on.
WindowFit FitToDisplay(const SdlLibrary& sdl, int width, int height) {
    SDL_Rect usable{};
    if (sdl.GetDisplayUsableBounds(0, &usable) != 0)
        return WindowFit::ForDisplay(width, height, 0, 0);
    // Leave room for the window's title bar, which the usable area still includes.
    constexpr int kTitleBar = 40;
    return WindowFit::ForDisplay(width, height, usable.w, std::max(1, usable.h - kTitleBar));
}

/// The vertical field of view of the perspective camera drawn last on the screen (the one
/// the picture is seen through), or 0 when none draws.
float ScreenFieldOfView() {
    float fov = 0, depth = 0;
    bool found = false;
    for (const Camera* c : Camera::allCameras())
        if (!c->orthographic && !c->targetTexture && c->isActiveAndEnabled() &&
            (!found || c->depth >= depth)) {
            fov = c->fieldOfView;
            depth = c->depth;
            found = true;
        }
    return fov;
}

}  // namespace

DesktopHost::DesktopHost() = default;
DesktopHost::~DesktopHost() = default;

bool DesktopHost::CreateSurface(HostOptions& options) {
    // The font lookup reads its configuration, and the fonts the assets name are opened, on a
    // worker while SDL and the GL driver load (joined when this returns, however it returns).
    const std::jthread fonts(Font::OpenNamedIn, options.assets / "fonts");
    std::string error;
    const SdlLibrary* sdl = LoadSdl(&error);
    if (!sdl) {
        std::fprintf(stderr, "ostrelle: cannot open a window: %s\n", error.c_str());
        Fail(1);
        return false;
    }
    if (auto why = StartVideo(*sdl)) {
        std::fprintf(
            stderr,
            "ostrelle: no display to open a window on (%s); use --headless to run without one\n",
            why->c_str());
        Fail(2);
        return false;
    }
    fit_ = FitToDisplay(*sdl, options.width, options.height);
    window_ = SdlGlWindow::Create("Ostrelle", fit_.windowWidth, fit_.windowHeight, true, &error);
    if (!window_) {
        std::fprintf(stderr, "ostrelle: cannot open a window: %s\n", error.c_str());
        Fail(1);
        return false;
    }
    if (fit_.scale < 1)
        LogInfo("desktop: the " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " screen is shown in a " +
                std::to_string(fit_.windowWidth) + "x" + std::to_string(fit_.windowHeight) +
                " window");
    // The screen: as asked when the window had to shrink; otherwise the window's pixels.
    if (fit_.scale >= 1) window_->GetDrawableSize(&options.width, &options.height);
    askedWidth_ = options.width;
    askedHeight_ = options.height;
    window_->device().ResizeScreen(options.width, options.height);
    return true;
}

void DesktopHost::Started(Runtime& runtime) {
    // Banners stay over their elements when a resize moves them.
    banners_.Hook(runtime.world());
    input_ = std::make_unique<DesktopInput>(
        [this](int x, int y) {
            int ww = 1, wh = 1, pw = 1, ph = 1;
            window_->GetSize(&ww, &wh);
            window_->GetDrawableSize(&pw, &ph);
            return WindowToScreen(x, y, ww, wh, pw, ph, Screen::width(), Screen::height());
        },
        ScreenFieldOfView);
    input_->Publish();
    last_ = std::chrono::steady_clock::now();
}

bool DesktopHost::PumpInput(Runtime&) {
    // A close request ends the run after the frame it arrived in, as a window's last frame.
    if (closing_) return false;
    SDL_Event ev;
    while (window_->sdl().PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) {
            closing_ = true;
        } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F12) {
            if (!ev.key.repeat) WriteScreenshot(Application::dataDir() / TimestampName());
        } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Resized();
        } else {
            input_->Handle(ev);
        }
    }
    return true;
}

void DesktopHost::Resized() {
    int dw = 0, dh = 0;
    window_->GetDrawableSize(&dw, &dh);
    int sw = 0, sh = 0;
    fit_.ScreenFor(dw, dh, sw, sh);
    window_->device().ResizeScreen(sw, sh);
    Screen::SetSize(sw, sh);
    Screen::SetSafeArea(SafeAreaFor(options().safeArea, askedWidth_, askedHeight_, sw, sh));
    // A phone's screen keeps its size, so fitters fit once; a window does not: they fit once
    // more, in the next frame's after-update step, before the banners follow their elements
    // in its layout step.
    Screen::RequestRefit();
    banners_.FollowNextLayout();
}

float DesktopHost::FrameTime() {
    frameStart_ = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(frameStart_ - last_).count();
    last_ = frameStart_;
    const float step = mathf::Clamp(dt, 0.0f, 0.1f);  // a stalled frame must not jump the clock
    input_->Advance(step);
    return step;
}

void DesktopHost::Present() {
    window_->device().Present();
}

void DesktopHost::Pace() {
    const auto minFrame = std::chrono::microseconds(1000000 / options().fps);
    const auto spent = std::chrono::steady_clock::now() - frameStart_;
    if (spent < minFrame)
        window_->sdl().Delay(static_cast<Uint32>(
            std::chrono::duration_cast<std::chrono::milliseconds>(minFrame - spent).count()));
}

void DesktopHost::ReleaseSurface() {
    input_.reset();
    window_.reset();
}

}  // namespace engine
