#include "engine/render/renderer.h"

#include <algorithm>

namespace engine {

float DrawView::PixelsPerUnit(float distance) const {
    // projection(1, 1) is the view's half height at unit distance, inverted.
    const float perUnit = projection.at(1, 1) * float(viewportHeight) * 0.5f;
    if (orthographic) return perUnit;
    return perUnit / std::max(distance, 1e-6f);
}

}  // namespace engine
