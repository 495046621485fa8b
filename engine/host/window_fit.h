// How the desktop window relates to the app's screen. A window that would not fit on the
// display is scaled down as a whole: the screen keeps the size asked for and is drawn scaled
// into the window. When the user resizes the window the screen follows it at that scale, and
// a safe area given on the command line is scaled with the screen.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace engine {

struct WindowFit {
    /// Window size over screen size; 1 when the window fits, below 1 when it was shrunk.
    float scale = 1;
    int windowWidth = 0;
    int windowHeight = 0;

    /// The window for a screen of `width` x `height` on a display area of that size
    /// (none known: 0); the aspect ratio is kept.
    static WindowFit ForDisplay(int width, int height, int areaWidth, int areaHeight);

    /// The screen's size in pixels for a window drawable of that size.
    void ScreenFor(int drawableWidth, int drawableHeight, int& width, int& height) const;
};

/// A point in window coordinates (origin top-left) on the screen (pixels, origin bottom-left),
/// with the screen drawn into the window's drawable scaled to fit, centred, aspect kept.
Vector2 WindowToScreen(int x, int y, int windowWidth, int windowHeight, int drawableWidth,
                       int drawableHeight, int screenWidth, int screenHeight);

/// The safe area of a screen of `width` x `height`: the one `given` for the first screen
/// (`firstWidth` x `firstHeight`) scaled with the screen, or the whole screen.
Rect SafeAreaFor(const std::optional<Rect>& given, int firstWidth, int firstHeight, int width,
                 int height);

}  // namespace engine
