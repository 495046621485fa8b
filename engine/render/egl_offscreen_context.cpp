/*
 * Builds a GLES 3 context that needs no window and ties it to a GlesDevice. Create works in a
 * fixed order: display, API binding, config, context, optional pbuffer, make current, then the
 * device, because GL calls need a current context. Each handle is stored in the object soon after
 * it is obtained, so an early failure lets the destructor release what exists so far. The
 * destructor undoes this in reverse and leaves the display initialised.
 */
#include "engine/render/egl_offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

// eglGetError reports the most recent EGL call and resets the error, so this must run straight
// after the failing call and before any other EGL call. For example, an uninitialised display
// reads as "0x3001".
std::string EglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Matches whole names in a space-separated list. Looking for "EGL_KHR_image" in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and is passed over; the
// second ends the string and counts. A null list, which EGL gives when it has no client
// extensions, means false.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<EglOffscreenContext> EglOffscreenContext::Create(int width, int height,
                                                                 std::string* error) {
    // Owned from the start, so each failing return below runs the destructor. While display_ is
    // still null the destructor does nothing.
    std::unique_ptr<EglOffscreenContext> ctx(new EglOffscreenContext());
    auto fail = [&](const std::string& reason) {
        LogError("EglOffscreenContext::Create(): " + reason);
        if (error) *error = reason;
        return nullptr;
    };

    // Surfaceless first: it needs no display server and no environment variables.
    EGLDisplay display = EGL_NO_DISPLAY;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                        reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
            ctx->surfaceless_ = true;
        } else {
            // Back to "no display", so that a failed surfaceless attempt falls through to the
            // default display below.
            display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY) return fail(EglErrorText("eglGetDisplay"));
        if (!eglInitialize(display, nullptr, nullptr)) return fail(EglErrorText("eglInitialize"));
    }
    ctx->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(EglErrorText("eglBindAPI"));

    // A mask of 0 places no demand on the surface type. Asking for pbuffer support in the
    // surfaceless case could rule out configs that are fine without a surface.
    const EGLint surfaceType = ctx->surfaceless_ ? 0 : EGL_PBUFFER_BIT;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_SURFACE_TYPE,
                                    surfaceType,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig can succeed and still match nothing, so the count is tested as well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &configs) || configs < 1)
        return fail("no EGL config with OpenGL ES 3 support");

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) return fail(EglErrorText("eglCreateContext (GLES 3.0)"));
    ctx->context_ = context;

    if (!ctx->surfaceless_) {
        // The device renders into its own framebuffer; the pbuffer only satisfies EGL.
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
        if (surface == EGL_NO_SURFACE) return fail(EglErrorText("eglCreatePbufferSurface"));
        ctx->surface_ = surface;
    }
    // Without a pbuffer the context is made current with no surface at all; drawing then goes to
    // the device's own framebuffers.
    EGLSurface surface = ctx->surface_ ? static_cast<EGLSurface>(ctx->surface_) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display, surface, surface, context))
        return fail(EglErrorText("eglMakeCurrent"));

    ctx->device_ = GlesDevice::Create(width, height);
    if (!ctx->device_) return fail("the GLES device could not be created");
    GraphicsDevice::SetCurrent(ctx->device_.get());
    return ctx;
}

EglOffscreenContext::~EglOffscreenContext() {
    if (!display_) return;
    EGLDisplay display = static_cast<EGLDisplay>(display_);
    if (device_) {
        // GL objects are released with the context current.
        MakeCurrent();
        device_.reset();  // also stops being the current device
    }
    // Unbinding first lets the context really go away, since EGL keeps a current context alive
    // until it is released. The thread is left with no current context, so another one needs its
    // MakeCurrent before further GL calls.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
    // The display is shared by every context of the process: terminating it would pull the
    // rug from under another live context, so it stays initialised.
}

// Switches EGL first and the device pointer second, so on failure the current device stays what it
// was.
bool EglOffscreenContext::MakeCurrent() {
    EGLSurface surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface,
                        static_cast<EGLContext>(context_))) {
        LogError("EglOffscreenContext::MakeCurrent(): " + EglErrorText("eglMakeCurrent"));
        return false;
    }
    if (device_) GraphicsDevice::SetCurrent(device_.get());
    return true;
}

}  // namespace engine
