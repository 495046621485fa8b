// The browser host: the app on the page's WebGL 2 canvas. The browser owns the frame loop: the
// page calls Frame once per animation frame. The page's script (web_page.js) reports touches,
// the mouse (one finger), the canvas size at the device's pixel ratio, the safe area, the
// page's visibility (a hidden page is paused), the back button (history) and the phone's
// orientation through the functions at the end, between frames, on the main thread.
#pragma once

#include "engine/host/banner_follower.h"
#include "engine/host/device_attitude.h"
#include "engine/host/host.h"
#include "engine/input/input.h"
#include "engine/render/gles_device.h"

namespace engine {

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;

    /// Starts the run and hands the frame loop to the browser; returns at once. When the run
    /// cannot start, or once it ends, the page shows why.
    static void Launch(const HostOptions& options, Runtime::Registration registerApp);

    /// The canvas's new size in device pixels and the safe area (pixels from the top-left).
    void Resize(int width, int height, float safeLeft, float safeTop, float safeRight,
                float safeBottom);
    /// A finger at canvas pixels from the top-left.
    void Touch(int finger, TouchPhase phase, float x, float y);
    void Hidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }
    /// A drag that turns the view where there is no orientation sensor, in CSS pixels.
    void Turn(float dx, float dy);
    /// Canvas pixels from the top-left to the screen's pixels from the bottom-left.
    Vector2 ScreenPoint(float x, float y) const;

protected:
    bool CreateSurface(HostOptions& options) override;
    void Started(Runtime& runtime) override;
    bool PumpInput(Runtime& runtime) override;
    float FrameTime() override;
    void Present() override;
    void ReleaseSurface() override;

private:
    int context_ = 0;  // the WebGL context's handle
    std::unique_ptr<GlesDevice> device_;
    int canvasWidth_ = 1, canvasHeight_ = 1;
    BannerFollower banners_;
    bool hidden_ = false;
    double last_ = 0;
    DeviceAttitude dragAttitude_;
};

}  // namespace engine

extern "C" {
/// A finger (`id`; the mouse is finger 0) at canvas pixels from the top-left. `phase` as
/// TouchPhase numbers them: 0 began, 1 moved, 3 ended, 4 cancelled.
void ostrelle_web_touch(int id, int phase, float x, float y);
/// A file that the page fetches later (an absolute path in the page's file system): a scene
/// load that needs it waits until ostrelle_web_files_arrived().
void ostrelle_web_file_coming(const char* path);
/// Every file named by ostrelle_web_file_coming() is in the file system now.
void ostrelle_web_files_arrived();
/// The back button: the browser's back through the page's history.
void ostrelle_web_back();
/// The canvas's new size in device pixels and the safe area (pixels from the top-left).
void ostrelle_web_resize(int width, int height, float safeLeft, float safeTop, float safeRight,
                         float safeBottom);
/// The page was hidden (1) or shown again (0).
void ostrelle_web_visibility(int hidden);
/// The phone's attitude (device to world, z up) already turned to the screen's orientation.
void ostrelle_web_attitude(float x, float y, float z, float w);
/// A drag that turns the view where there is no orientation sensor, in CSS pixels.
void ostrelle_web_turn(float dx, float dy);
/// Whether a finger put down at canvas pixels from the top-left lands on a control (anything
/// that takes touches), or nothing follows the view's attitude now (a frozen shot, where the
/// finger paints), so that a drag from there is not one that turns the view.
int ostrelle_web_over_control(float x, float y);
/// Whether a tap at canvas pixels from the top-left reaches the object of that name: the
/// topmost thing there is that object or inside it (the page asks for what only a tap on
/// Start may ask for, within that tap).
int ostrelle_web_tap_reaches(const char* name, float x, float y);
/// Where the active object of that name (or path) is, for the page's tests: its centre in
/// canvas pixels from the top-left, written to `xy`; false when it is not on screen.
int ostrelle_web_locate(const char* name, float* xy);
}
