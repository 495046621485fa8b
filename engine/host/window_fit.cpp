/*
 * Relates the sizes of screen, window and drawable, and carries points and the safe area between
 * them. ForDisplay picks one scale for the window, and ScreenFor divides a drawable's size by it
 * to get back to screen pixels. The two free functions keep no state and take every size as an
 * argument.
 */
#include "engine/host/window_fit.h"

#include <algorithm>
#include <cmath>

namespace engine {

WindowFit WindowFit::ForDisplay(int width, int height, int areaWidth, int areaHeight) {
    WindowFit fit;
    // A 1080 x 1920 screen on a 1920 x 1080 area gets min(1, 1.78, 0.5625) = 0.5625, so a window
    // of 607 x 1080. An unknown area leaves the scale at 1.
    if (areaWidth > 0 && areaHeight > 0 && width > 0 && height > 0)
        fit.scale = std::min({1.0f, static_cast<float>(areaWidth) / static_cast<float>(width),
                              static_cast<float>(areaHeight) / static_cast<float>(height)});
    fit.windowWidth =
        std::max(1, static_cast<int>(std::floor(static_cast<float>(width) * fit.scale)));
    fit.windowHeight =
        std::max(1, static_cast<int>(std::floor(static_cast<float>(height) * fit.scale)));
    return fit;
}

void WindowFit::ScreenFor(int drawableWidth, int drawableHeight, int& width, int& height) const {
    width = std::max(1, static_cast<int>(std::lround(static_cast<float>(drawableWidth) / scale)));
    height = std::max(1, static_cast<int>(std::lround(static_cast<float>(drawableHeight) / scale)));
}

Vector2 WindowToScreen(int x, int y, int windowWidth, int windowHeight, int drawableWidth,
                       int drawableHeight, int screenWidth, int screenHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return Vector2(static_cast<float>(x), static_cast<float>(screenHeight - y));
    // Window coordinates to drawable pixels (more of them on a high-density display).
    const double px = double(x) * drawableWidth / windowWidth;
    const double py = double(y) * drawableHeight / windowHeight;
    // The same fit as the blit: scaled, centred, aspect kept.
    const double scale =
        std::min(double(drawableWidth) / screenWidth, double(drawableHeight) / screenHeight);
    const int w = int(screenWidth * scale + 0.5), h = int(screenHeight * scale + 0.5);
    // An 800 x 1600 drawable showing a 1000 x 1000 screen has scale 0.8 and bars of oy = 400. A
    // point on a bar is not clamped: it maps outside the screen.
    const int ox = (drawableWidth - w) / 2, oy = (drawableHeight - h) / 2;
    const double sx = (px - ox) / scale;
    const double syTop = (py - oy) / scale;
    return Vector2(static_cast<float>(sx), static_cast<float>(screenHeight - syTop));
}

Rect SafeAreaFor(const std::optional<Rect>& given, int firstWidth, int firstHeight, int width,
                 int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (!given || firstWidth <= 0 || firstHeight <= 0) return Rect(0, 0, w, h);
    // Each axis has its own factor, so position and size both follow a screen whose aspect
    // changed.
    const float sx = w / static_cast<float>(firstWidth), sy = h / static_cast<float>(firstHeight);
    return Rect(given->x * sx, given->y * sy, given->width * sx, given->height * sy);
}

}  // namespace engine
