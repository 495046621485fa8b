// The desktop window: an SDL2 window with a GLES 3.0 context and its GlesDevice, whose
// screen framebuffer Present() scales into the window. Event pumping stays with the host.
#pragma once

#include <memory>
#include <string>

#include "engine/render/gles_device.h"

struct SDL_Window;

namespace engine {

struct SdlLibrary;

class SdlGlWindow {
public:
    /// Opens the window (initialising SDL's video subsystem if needed), makes its context
    /// and device current with vsync on, and gives the device a screen of the window's
    /// drawable size. Null (with the reason in `error` and the log) on failure.
    static std::unique_ptr<SdlGlWindow> Create(const std::string& title, int width, int height,
                                               bool resizable, std::string* error = nullptr);
    ~SdlGlWindow();
    SdlGlWindow(const SdlGlWindow&) = delete;
    SdlGlWindow& operator=(const SdlGlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    GlesDevice& device() { return *device_; }
    /// Window size in screen coordinates.
    void GetSize(int* width, int* height) const;
    /// Size of the window's framebuffer in pixels (larger than GetSize on high-DPI screens).
    void GetDrawableSize(int* width, int* height) const;
    /// Resizes the device's screen to the drawable size (call on a resize event when the
    /// screen follows the window).
    void MatchScreenToDrawable();
    /// Blits the screen framebuffer into the window and swaps; the device's Present() calls it.
    void Present();
    /// The SDL library the window was opened with (loaded before any window opens).
    const SdlLibrary& sdl() const { return sdl_; }

private:
    explicit SdlGlWindow(const SdlLibrary& sdl) : sdl_(sdl) {}

    const SdlLibrary& sdl_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GlesDevice> device_;
};

}  // namespace engine
