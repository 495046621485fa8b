// Fits a layout designed at one reference size into any screen: once, after the updates of
// its first active frame, it makes its canvas scale with the screen (expanding), then centres
// the target rectangle at exactly the reference size between the margins (fixed ones in
// canvas units and in pixels, and the device's safe area where it reaches past the gap the
// aspect fit leaves anyway), shrinking it uniformly, never enlarging it, until it fits. It also
// gives, per screen edge, the rectangle between the canvas edge and the fitted area, which the
// canvas mask bars cover.
#pragma once

#include "app/layout/fit_once.h"
#include "app/layout/rect_offset.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Canvas;
class RectTransform;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class CanvasInSafeArea : public engine::Behaviour {
public:
    using RectFloatOffset = SafeAreaHelper::RectFloatOffset;

    /// The rectangle that is fitted; may be absent (then only the canvas's scaling is set).
    engine::Ref<engine::RectTransform> targetArea;
    /// The design size in canvas units (Rx, Ry).
    engine::Vector2 referenceResolution{720, 1280};
    /// Fixed margins in canvas units.
    RectOffset safeRect;
    /// Fixed margins in screen pixels.
    RectOffset deviceSafeRect;

    /// Margins in canvas units: `safeRect` when `useSafe`, `deviceSafeRect` converted when
    /// `useDeviceSafe`, and the device's safe area beyond the aspect gap when
    /// `addDeviceSafeArea`.
    RectFloatOffset GetSafeRectOffset(bool useSafe, bool useDeviceSafe,
                                      bool addDeviceSafeArea) const;
    /// Per axis, the one-sided excess of those margins: half the difference of the two
    /// opposite margins, on the larger side.
    RectFloatOffset GetSafeRectOffset2(bool useSafe, bool useDeviceSafe,
                                       bool addDeviceSafeArea) const;
    /// The scale of the fitted area (at most 1).
    float GetSafeScale(bool addDeviceSafeArea) const;

    /// The rectangle between one canvas edge of `safeArea` and its fitted area, for a bar
    /// anchored (anchors and pivot) at that edge's corner: `sizeDelta` gets its size and
    /// `position` the offset of its pivot from the corner, in canvas units. The flags choose
    /// the whole gap (both), only the device strip (`targetUseDeviceSafe`) or the gap without
    /// the strip (`targetUseSafe`, with `targetInSafeRect` also clear of the strips at its
    /// ends). An anchor outside the four edges gives zero for both.
    static void GetOutRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                           SafeAreaHelper::Anchor targetAnchor, bool targetUseSafe,
                           bool targetUseDeviceSafe, bool targetInSafeRect,
                           const CanvasInSafeArea& safeArea, bool addDeviceSafeArea);

    /// Fits now if it has not fitted for the current screen yet: the bars call it, so that
    /// they read the fitted canvas whichever of them runs first.
    void FitIfDue();

protected:
    void LateUpdate() override { FitIfDue(); }

private:
    /// The device safe area's insets in canvas units, less what the plain gaps cover.
    RectFloatOffset AddDeviceSafeArea() const;
    void Setting();
    /// The nearest canvas on this object or above it.
    engine::Canvas* FindCanvas() const;
    /// W, H: the size of that canvas's rectangle (of this object's, without a canvas).
    engine::Vector2 CanvasSize() const;
    /// The size of this object's own rectangle.
    engine::Vector2 OwnSize() const;

    FitOnce fit_;
};

/// Registers CanvasInSafeArea.
void RegisterCanvasInSafeAreaTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
