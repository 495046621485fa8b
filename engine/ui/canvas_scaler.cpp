/*
 * Turns a screen size into a canvas scale factor: the fixed scaleFactor, or a combination of the
 * width and height ratios to the reference resolution.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace engine {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode != ScaleMode::ScaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1;
    // Keeps the divisions and logarithms below away from zero and negative sizes.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    const float rw = screen.x / referenceResolution.x;
    const float rh = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Interpolating the logarithms keeps equal steps of the slider equal in ratio.
            const float t = mathf::Clamp01(matchWidthOrHeight);
            // Ratios 2 and 0.5 at t = 0.5 have logarithms 1 and -1, which meet at 0 and give
            // factor 1; a plain average would give 1.25.
            const float log = std::log2(rw) + (std::log2(rh) - std::log2(rw)) * t;
            return std::exp2(log);
        }
    }
}

}  // namespace engine
