// Screen rectangles of UI elements and sprites in density-independent units, measured from
// the screen's top-left corner; and the edge and offset types the screen fitters share.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class SpriteRenderer;
}  // namespace engine

class SafeAreaHelper {
public:
    SafeAreaHelper() = delete;

    /// The screen edge a bar or offset sits at.
    enum class Anchor : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    /// Four margins, in the order left, right, top, bottom.
    struct RectFloatOffset {
        float left = 0;
        float right = 0;
        float top = 0;
        float bottom = 0;

        RectFloatOffset() = default;
        RectFloatOffset(float l, float r, float t, float b)
            : left(l), right(r), top(t), bottom(b) {}
        /// left + right.
        float Horizontal() const { return left + right; }
        /// top + bottom.
        float Vertical() const { return top + bottom; }
    };

    /// The rectangle of `targetRectTransform` on `canvas`: x, y from the screen's top-left,
    /// all four values in screen pixels divided by `scaledDensity`.
    static engine::Rect RectTransformToScreen(const engine::Canvas* canvas,
                                              const engine::RectTransform* targetRectTransform,
                                              float scaledDensity);
    /// The rectangle of an unrotated sprite centred on its object, as `targetCamera` sees it,
    /// in the same units.
    static engine::Rect TransformToScreen(const engine::Camera* targetCamera,
                                          const engine::SpriteRenderer* targetSprite,
                                          float scaledDensity);
};
