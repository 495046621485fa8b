#include "engine/host/desktop_host.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/core/log.h"
#include "engine/host/headless_host.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/sdl_gl_window.h"

namespace engine {
namespace {

struct Attitude {
    float yaw = 0, pitch = 0, roll = 0;
    Quaternion value() const { return Quaternion::Euler(pitch, yaw, roll); }
};

std::string TimestampName() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "screenshot-%Y-%m-%d-%H%M%S.png", &local);
    return buf;
}

}  // namespace

int RunDesktop(const HostOptions& options, Runtime::Registration registerApp) {
    std::string error;
    auto window = SdlGlWindow::Create("Ostrelle", options.width, options.height, true, &error);
    if (!window) {
        std::fprintf(stderr, "ostrelle: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    HostOptions o = options;
    int dw = 0, dh = 0;
    window->GetDrawableSize(&dw, &dh);
    o.width = dw;
    o.height = dh;
    auto runtime = Runtime::Create(o, registerApp, error);
    if (!runtime) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        return 1;
    }
    runtime->InstallDrawing();
    if (!runtime->LoadFirstScene()) return 1;

    Attitude attitude;
    Input::SetAttitude(attitude.value());
    bool fingerDown = false, rightDrag = false;
    auto toScreen = [&](int x, int y) {
        int ww = 1, wh = 1;
        window->GetSize(&ww, &wh);
        const float sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
        const float sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
        return Vector2(static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy);
    };
    auto last = std::chrono::steady_clock::now();
    const auto minFrame = std::chrono::microseconds(1000000 / options.fps);
    bool running = true;
    while (running && !Application::quitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.button == SDL_BUTTON_LEFT) {
                        fingerDown = true;
                        Input::QueueTouch(0, TouchPhase::Began, toScreen(ev.button.x, ev.button.y));
                    } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                        rightDrag = true;
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button == SDL_BUTTON_LEFT && fingerDown) {
                        fingerDown = false;
                        Input::QueueTouch(0, TouchPhase::Ended, toScreen(ev.button.x, ev.button.y));
                    } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                        rightDrag = false;
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (fingerDown) Input::QueueTouch(0, TouchPhase::Moved, toScreen(ev.motion.x, ev.motion.y));
                    if (rightDrag) {
                        attitude.yaw += static_cast<float>(ev.motion.xrel) * 0.25f;
                        attitude.pitch = mathf::Clamp(attitude.pitch + static_cast<float>(ev.motion.yrel) * 0.25f, -89, 89);
                        Input::SetAttitude(attitude.value());
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const bool down = ev.type == SDL_KEYDOWN;
                    const SDL_Keycode k = ev.key.keysym.sym;
                    if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE) {
                        if (!ev.key.repeat) Input::QueueKey(KeyCode::Escape, down);
                    } else if (k == SDLK_F12 && down && !ev.key.repeat) {
                        WriteScreenshot(Application::dataDir() / TimestampName());
                    } else if (down) {
                        const float turn = 3.0f;
                        if (k == SDLK_LEFT) attitude.yaw -= turn;
                        if (k == SDLK_RIGHT) attitude.yaw += turn;
                        if (k == SDLK_UP) attitude.pitch = mathf::Clamp(attitude.pitch - turn, -89, 89);
                        if (k == SDLK_DOWN) attitude.pitch = mathf::Clamp(attitude.pitch + turn, -89, 89);
                        if (k == SDLK_q) attitude.roll += turn;
                        if (k == SDLK_e) attitude.roll -= turn;
                        Input::SetAttitude(attitude.value());
                    }
                    break;
                }
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        window->MatchScreenToDrawable();
                        window->GetDrawableSize(&dw, &dh);
                        Screen::SetSize(dw, dh);
                        Screen::SetSafeArea(Rect(0, 0, static_cast<float>(dw), static_cast<float>(dh)));
                    }
                    break;
                default: break;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        dt = mathf::Clamp(dt, 0.0f, 0.1f);  // a stalled frame must not jump the clock
        runtime->world().Step(dt);
        window->device().Present();
        const auto spent = std::chrono::steady_clock::now() - now;
        if (spent < minFrame) SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(minFrame - spent).count()));
    }
    runtime.reset();
    window.reset();
    return 0;
}

}  // namespace engine
