// The browser host: the app on the page's WebGL 2 canvas. The browser owns the frame loop: the
// host runs one engine frame per animation frame. The page's script (web_host.js) reports
// touches, the mouse (one finger), the canvas size at the device's pixel ratio, the safe
// area, the page's visibility, the back button (history) and the phone's orientation through
// the functions below, between frames, on the main thread.
#pragma once

#include "engine/host/host_options.h"
#include "engine/host/runtime.h"

namespace engine {

/// Sets the run up and hands the frame loop to the browser; returns at once with 0, or with
/// 1 when the run cannot start (the page then shows why).
int RunWeb(const HostOptions& options, Runtime::Registration registerApp);

}  // namespace engine

extern "C" {
/// A finger (`id`; the mouse is finger 0) at canvas pixels from the top-left. `phase`: 0 began,
/// 1 moved, 3 ended, 4 cancelled, as TouchPhase numbers them.
void ostrelle_web_touch(int id, int phase, float x, float y);
/// The back button: the browser's back through the page's history.
void ostrelle_web_back();
/// The canvas's new size in device pixels and the safe area (pixels from the top-left).
void ostrelle_web_resize(int width, int height, float safeLeft, float safeTop, float safeRight,
                         float safeBottom);
/// The page was hidden (true) or shown again.
void ostrelle_web_visibility(int hidden);
/// The phone's attitude (device to world, z up) already turned to the screen's orientation.
void ostrelle_web_attitude(float x, float y, float z, float w);
/// A drag that turns the view where there is no orientation sensor, in CSS pixels.
void ostrelle_web_turn(float dx, float dy);
}
