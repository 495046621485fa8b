/*
 * Holds one process-wide record of the display, which the host fills through the setters and the
 * app reads through the getters. Orientation, and the safe area when none is set, are worked out
 * from the current size at each read, so they cannot lag behind it. Changing the size does not ask
 * for a refit; that is a separate call. Nothing here is locked.
 */
#include "engine/platform/screen.h"

#include <optional>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

struct ScreenState {
    int width = 540;
    int height = 960;
    std::optional<Rect> safeArea;
    int sleepTimeout = SleepTimeout::SystemSetting;
    float dpi = 96.0f;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

// Kept outside ScreenState so that Reset(), which replaces the whole record, leaves it alone.
unsigned refits = 0;

}  // namespace

int Screen::width() {
    return State().width;
}
int Screen::height() {
    return State().height;
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogError("Screen::SetSize(): size must be positive, got " + std::to_string(width) + " x " +
                 std::to_string(height));
        return;
    }
    State().width = width;
    State().height = height;
}

Rect Screen::safeArea() {
    const ScreenState& s = State();
    if (s.safeArea) return *s.safeArea;
    return Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
}

void Screen::SetSafeArea(Rect area) {
    if (area.width <= 0 || area.height <= 0)
        State().safeArea.reset();
    else
        State().safeArea = area;
}

ScreenOrientation Screen::orientation() {
    return State().height >= State().width ? ScreenOrientation::Portrait
                                           : ScreenOrientation::LandscapeLeft;
}

int Screen::sleepTimeout() {
    return State().sleepTimeout;
}
void Screen::SetSleepTimeout(int timeout) {
    State().sleepTimeout = timeout;
}

float Screen::dpi() {
    return State().dpi;
}

void Screen::SetDpi(float dpi) {
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(dpi > 0)) {
        LogError("Screen::SetDpi(): dpi must be positive, got " + std::to_string(dpi));
        return;
    }
    State().dpi = dpi;
}

unsigned Screen::refitCount() {
    return refits;
}

void Screen::RequestRefit() {
    ++refits;
}

void Screen::Reset() {
    State() = ScreenState{};
}

}  // namespace engine
