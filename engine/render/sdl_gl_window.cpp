/*
 * Opens an SDL window with a GLES context and ties a GlesDevice to it. Create() works in a fixed
 * order: video subsystem, context attributes, window, context, then the device, which needs the
 * context current. The device draws into its own screen framebuffer and calls back into Present(),
 * which copies that to the window and swaps. Teardown runs the other way round.
 */
#include "engine/render/sdl_gl_window.h"

#include "engine/core/log.h"
#include "engine/platform/sdl_library.h"

namespace engine {

std::unique_ptr<SdlGlWindow> SdlGlWindow::Create(const std::string& title, int width, int height,
                                                 bool resizable, std::string* error) {
    // Returns nullptr, which becomes the empty unique_ptr, so each failing step can log, report
    // and leave in one statement.
    auto fail = [&](const std::string& reason) {
        LogError("SdlGlWindow::Create(): " + reason);
        if (error) *error = reason;
        return nullptr;
    };
    std::string why;
    const SdlLibrary* sdl = LoadSdl(&why);
    if (!sdl) return fail(why);
    if (!sdl->WasInit(SDL_INIT_VIDEO) && sdl->InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL video: ") + sdl->GetError());

    // SDL reads these attributes when it makes the window and context, so they have to be set
    // before CreateWindow.
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl->GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl->GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    sdl->GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    sdl->GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    sdl->GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into its own framebuffer with its own depth buffer.
    sdl->GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    // Owned from here on, so every early return below runs the destructor, which copes with a
    // window that has no context or device yet.
    std::unique_ptr<SdlGlWindow> win(new SdlGlWindow(*sdl));
    win->window_ = sdl->CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, flags);
    if (!win->window_) return fail(std::string("SDL_CreateWindow: ") + sdl->GetError());
    SDL_GLContext context = sdl->GL_CreateContext(win->window_);
    if (!context) return fail(std::string("GLES 3.0 context: ") + sdl->GetError());
    win->context_ = context;
    if (sdl->GL_MakeCurrent(win->window_, context) != 0)
        return fail(std::string("SDL_GL_MakeCurrent: ") + sdl->GetError());
    // Missing vsync is only worth a warning; the window works without it.
    if (sdl->GL_SetSwapInterval(1) != 0)
        LogWarning(std::string("SdlGlWindow::Create(): no vsync: ") + sdl->GetError());

    // The device is sized in pixels, not window units: a 1280 x 720 window on a display scaled by
    // 2 gets a 2560 x 1440 screen.
    int dw = 0, dh = 0;
    win->GetDrawableSize(&dw, &dh);
    win->device_ = GlesDevice::Create(dw, dh);
    if (!win->device_) return fail("the GLES device could not be created");
    SdlGlWindow* self = win.get();
    // The raw pointer stays valid when the unique_ptr is moved, as the window object itself does
    // not move, and the window owns the device that holds this callback.
    win->device_->SetPresenter([self](GlesDevice&) { self->Present(); });
    GraphicsDevice::SetCurrent(win->device_.get());
    return win;
}

SdlGlWindow::~SdlGlWindow() {
    if (device_) {
        // The device goes first and with its context current, so that GL calls made while it is
        // destroyed reach the right context.
        if (context_) sdl_.GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
        device_.reset();
    }
    if (context_) sdl_.GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) sdl_.DestroyWindow(window_);
}

void SdlGlWindow::GetSize(int* width, int* height) const {
    sdl_.GetWindowSize(window_, width, height);
}

void SdlGlWindow::GetDrawableSize(int* width, int* height) const {
    sdl_.GL_GetDrawableSize(window_, width, height);
}

void SdlGlWindow::MatchScreenToDrawable() {
    int w = 0, h = 0;
    GetDrawableSize(&w, &h);
    // A drawable with no area in either direction leaves the screen at its last size.
    if (w > 0 && h > 0) device_->ResizeScreen(w, h);
}

void SdlGlWindow::Present() {
    int w = 0, h = 0;
    // Asked for anew at each present, so the picture fills a resized window even if the device's
    // screen has kept its old size.
    GetDrawableSize(&w, &h);
    device_->BlitScreenToDefaultFramebuffer(w, h);
    sdl_.GL_SwapWindow(window_);
}

}  // namespace engine
