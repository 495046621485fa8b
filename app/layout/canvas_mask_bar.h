// A UI image that covers one edge of a canvas fitted by CanvasInSafeArea: once, after the
// updates of its first active frame, it anchors itself at that edge's corner and takes the
// rectangle between the canvas edge and the fitted area (the whole gap, only the device's
// unsafe strip, or the gap without the strip). A tiled image scales its pattern so that it
// shows `baseTileSize` tiles across the bar and at most `maxTileSize` along it.
#pragma once

#include "app/layout/fit_once.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class Image;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class CanvasInSafeArea;

class CanvasMaskBar : public engine::Behaviour {
public:
    /// The canvas edge the bar covers.
    SafeAreaHelper::Anchor anchor = SafeAreaHelper::Anchor::Left;
    bool useSafe = true;
    bool useDeviceSafe = true;
    bool inSafeRect = true;
    /// Tiles across the bar's thickness.
    float baseTileSize = 1;
    /// Most tiles along the bar's length.
    float maxTileSize = 10;

    /// Fills the bar's anchored position, size and local scale from the CanvasInSafeArea of
    /// its canvas; without one they stay as given.
    void GetRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                 engine::Vector3& localScale) const;
    /// The same for any bar: the rectangle from CanvasInSafeArea::GetOutRect, scale 1, and
    /// for a tiled `image` the scale that bounds its tile counts (the size on screen kept).
    static void GetRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                        engine::Vector3& localScale, SafeAreaHelper::Anchor targetAnchor,
                        bool targetUseSafe, bool targetUseDeviceSafe, bool targetInSafeRect,
                        const CanvasInSafeArea& safeArea, float baseTileSize, float maxTileSize,
                        const engine::Image* image);

protected:
    void LateUpdate() override;

private:
    void Setting();

    FitOnce fit_;
};

/// Registers CanvasMaskBar.
void RegisterCanvasMaskBarTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
