// The display the app draws on: size, safe area, orientation, sleep timeout and density.
// The host sets what the device reports; the app reads it.
#pragma once

#include "engine/core/math.h"

namespace engine {

enum class ScreenOrientation {
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation
};

/// Values of Screen::sleepTimeout() besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    Screen() = delete;

    /// Width of the screen in pixels.
    static int width();
    /// Height of the screen in pixels.
    static int height();
    /// Host: the screen's size in pixels; a safe area never set follows the new size.
    static void SetSize(int width, int height);

    /// The part of the screen free of notches and system bars, in pixels from the bottom-left.
    static Rect safeArea();
    /// Host: sets the safe area; a zero-sized rect goes back to the whole screen.
    static void SetSafeArea(Rect area);

    /// Portrait when the screen is at least as tall as it is wide, else LandscapeLeft.
    static ScreenOrientation orientation();

    /// Seconds of inactivity before the display dims, or a SleepTimeout value.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);

    /// Dots per inch of the display (96 unless the host knows better).
    static float dpi();
    static void SetDpi(float dpi);

    /// How many times the host has asked the screen's fitters to fit again. Fitting
    /// components fit once (a phone's screen keeps its size); one that has fitted fits once
    /// more when this count has changed since.
    static unsigned refitCount();
    /// Host: the screen changed size (a desktop window was resized); every fitter fits once
    /// more for the new size, after the updates of its next active frame.
    static void RequestRefit();

    /// Tests: back to 540 x 960, whole-screen safe area, system sleep setting, 96 dpi (the
    /// refit count only ever grows, so a fitter never mistakes a reset for "no refit").
    static void Reset();
};

}  // namespace engine
