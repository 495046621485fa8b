// The desktop host: a window titled "Ostrelle"; the left mouse button is one finger,
// Escape and Backspace are the back key, arrow keys and a right-button drag turn the
// attitude, Q and E roll, F12 writes a screenshot to the data folder.
#pragma once

#include <chrono>
#include <memory>

#include "engine/host/banner_follower.h"
#include "engine/host/desktop_input.h"
#include "engine/host/host.h"
#include "engine/host/window_fit.h"
#include "engine/render/sdl_gl_window.h"

namespace engine {

class DesktopHost : public Host {
public:
    DesktopHost();
    ~DesktopHost() override;

protected:
    bool CreateSurface(HostOptions& options) override;
    void Started(Runtime& runtime) override;
    bool PumpInput(Runtime& runtime) override;
    float FrameTime() override;
    void Present() override;
    void Pace() override;
    void ReleaseSurface() override;

private:
    /// The window's drawable size changed: the screen, its safe area and its fitters follow.
    void Resized();

    std::unique_ptr<SdlGlWindow> window_;
    WindowFit fit_{};
    int askedWidth_ = 0, askedHeight_ = 0;  // the screen of the options, after the fit
    std::unique_ptr<DesktopInput> input_;
    BannerFollower banners_;
    bool closing_ = false;
    std::chrono::steady_clock::time_point last_, frameStart_;
};

}  // namespace engine
