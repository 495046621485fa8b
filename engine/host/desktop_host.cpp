#include "engine/host/desktop_host.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/core/log.h"
#include "engine/host/banner_follower.h"
#include "engine/host/desktop_input.h"
#include "engine/host/headless_host.h"
#include "engine/host/window_fit.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/sdl_gl_window.h"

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
std::optional<std::string> StartVideo() {
    if (!Set("SDL_VIDEODRIVER")) {
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return "DISPLAY is not set";
        // Only the display servers that are named; an explicit SDL_VIDEODRIVER still wins.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") && Set("WAYLAND_DISPLAY") ? "x11,wayland"
                                          : Set("DISPLAY")                         ? "x11"
                                                                                   : "wayland");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(SDL_GetError());
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "SDL's '" + driver + "' video driver shows nothing";
    }
    return std::nullopt;
}

/// The window for the screen asked for, scaled down to fit the display it opens on.
WindowFit FitToDisplay(int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return WindowFit::ForDisplay(width, height, 0, 0);
    // Leave room for the window's title bar, which the usable area still includes.
    constexpr int kTitleBar = 40;
    return WindowFit::ForDisplay(width, height, usable.w, std::max(1, usable.h - kTitleBar));
}

}  // namespace

int RunDesktop(const HostOptions& options, Runtime::Registration registerApp) {
    if (auto why = StartVideo()) {
        std::fprintf(
            stderr,
            "ostrelle: no display to open a window on (%s); use --headless to run without one\n",
            why->c_str());
        return 2;
    }
    const WindowFit fit = FitToDisplay(options.width, options.height);
    std::string error;
    auto window = SdlGlWindow::Create("Ostrelle", fit.windowWidth, fit.windowHeight, true, &error);
    if (!window) {
        std::fprintf(stderr, "ostrelle: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    if (fit.scale < 1)
        LogInfo("desktop: the " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " screen is shown in a " +
                std::to_string(fit.windowWidth) + "x" + std::to_string(fit.windowHeight) +
                " window");

    // The screen: as asked when the window had to shrink; otherwise the window's pixels.
    HostOptions o = options;
    int dw = 0, dh = 0;
    window->GetDrawableSize(&dw, &dh);
    if (fit.scale >= 1) {
        o.width = dw;
        o.height = dh;
    }
    window->device().ResizeScreen(o.width, o.height);
    auto runtime = Runtime::Create(o, registerApp, error);
    if (!runtime) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        return 1;
    }
    runtime->InstallDrawing();
    if (!runtime->LoadFirstScene()) return 1;

    // Banners stay over their elements when a resize moves them (checked after the layout).
    BannerFollower banners;
    bool relayout = false;
    runtime->world().AddHook(World::Phase::Layout, [&] {
        banners.Notice();
        if (relayout) banners.Follow();
        relayout = false;
    });

    DesktopInput input([&](int x, int y) {
        int ww = 1, wh = 1, pw = 1, ph = 1;
        window->GetSize(&ww, &wh);
        window->GetDrawableSize(&pw, &ph);
        return WindowToScreen(x, y, ww, wh, pw, ph, Screen::width(), Screen::height());
    });
    input.Publish();

    auto last = std::chrono::steady_clock::now();
    const auto minFrame = std::chrono::microseconds(1000000 / options.fps);
    bool running = true;
    int status = 0;
    while (running && !Application::quitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                running = false;
            } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F12) {
                if (!ev.key.repeat) WriteScreenshot(Application::dataDir() / TimestampName());
            } else if (ev.type == SDL_WINDOWEVENT &&
                       ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                window->GetDrawableSize(&dw, &dh);
                int sw = 0, sh = 0;
                fit.ScreenFor(dw, dh, sw, sh);
                window->device().ResizeScreen(sw, sh);
                Screen::SetSize(sw, sh);
                Screen::SetSafeArea(SafeAreaFor(options.safeArea, o.width, o.height, sw, sh));
                // A phone's screen keeps its size, so fitters fit once; a window does not:
                // they fit once more, in the next frame's after-update step, before the
                // banners follow their elements in its layout step.
                Screen::RequestRefit();
                relayout = true;
            } else {
                input.Handle(ev);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        dt = mathf::Clamp(dt, 0.0f, 0.1f);  // a stalled frame must not jump the clock
        runtime->world().Step(dt);
        window->device().Present();
        if (RequiredAssetFailed()) {
            status = 1;
            break;
        }
        const auto spent = std::chrono::steady_clock::now() - now;
        if (spent < minFrame)
            SDL_Delay(static_cast<Uint32>(
                std::chrono::duration_cast<std::chrono::milliseconds>(minFrame - spent).count()));
    }
    runtime.reset();
    window.reset();
    return status;
}

}  // namespace engine
