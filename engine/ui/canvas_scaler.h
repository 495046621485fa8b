// Sets the scale factor of its root canvas: constant pixels, or scaled to the screen
// against a reference resolution (matching width or height, expanding or shrinking).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class CanvasScaler : public Behaviour {
public:
    /// ConstantPhysicalSize acts as ConstantPixelSize.
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    /// The factor in ConstantPixelSize mode.
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches the width, 1 the height; interpolated in log2 space.
    float matchWidthOrHeight = 0;
    /// Sprite pixels per canvas unit at a sprite's own pixels-per-unit.
    float referencePixelsPerUnit = 100;

    /// The canvas scale factor for a screen of that size in pixels.
    float ComputeScaleFactor(Vector2 screenSize) const;
};

}  // namespace engine
