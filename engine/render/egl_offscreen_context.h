// A GLES 3 context with no window and no display server (Mesa surfaceless EGL, else a
// pbuffer on the default display), with its GlesDevice: the headless host and GPU tests
// draw through it.
#pragma once

#include <memory>
#include <string>

#include "engine/render/gles_device.h"

namespace engine {

class EglOffscreenContext {
public:
    /// Opens the context, makes it current on this thread with its device as the current
    /// device, and gives the device a `width` x `height` screen. Null (with the reason in
    /// `error` and the log) when no GLES 3 context can be had.
    static std::unique_ptr<EglOffscreenContext> Create(int width, int height,
                                                       std::string* error = nullptr);
    /// Releases the device, then the context; the null device becomes current if this
    /// context's device was.
    ~EglOffscreenContext();
    EglOffscreenContext(const EglOffscreenContext&) = delete;
    EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

    GlesDevice& device() { return *device_; }
    /// Makes the context current on this thread and its device the current device.
    bool MakeCurrent();
    /// True when the display is Mesa's surfaceless platform (false: pbuffer fallback).
    bool surfaceless() const { return surfaceless_; }

private:
    EglOffscreenContext() = default;

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;  // pbuffer in the fallback path only
    bool surfaceless_ = false;
    std::unique_ptr<GlesDevice> device_;
};

}  // namespace engine
