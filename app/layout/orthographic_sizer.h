// Does for a 2D scene seen by an orthographic camera what CanvasInSafeArea does for a canvas:
// when it starts it sets the camera's orthographic size so that a design area of fixed world
// height and of the reference aspect fits on the screen, clear of fixed margins and of the
// device's unsafe insets; and it gives, per screen edge, the rectangle between the screen edge
// and the design area, in pixels, which the camera mask bars cover.
#pragma once

#include <optional>

#include "app/layout/fit_once.h"
#include "app/layout/rect_offset.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class TypeRegistry;
}

namespace Vorlent {

class OrthographicSizer : public engine::Behaviour {
public:
    using RectFloatOffset = SafeAreaHelper::RectFloatOffset;

    /// The design area's height in world units: twice the orthographic size at scale 1.
    float orthographicSizeX2 = 10;
    /// The design size in canvas units (Rx, Ry): its aspect, and the unit of `safeRect`.
    engine::Vector2 canvasResolution{720, 1280};
    /// Fixed margins in canvas units; absent counts as none.
    std::optional<RectOffset> safeRect;
    /// Fixed margins in screen pixels; absent counts as none.
    std::optional<RectOffset> deviceSafeRect;

    /// Margins in pixels: `safeRect` stretched to the screen's aspect when `useSafe`,
    /// `deviceSafeRect` when `useDeviceSafe`, the device's insets beyond the aspect gap when
    /// `addDeviceSafeArea`.
    RectFloatOffset GetSafeRectOffset(bool useSafe, bool useDeviceSafe,
                                      bool addDeviceSafeArea) const;
    /// The pixels left over beside (x) and above plus below (y) the design area.
    engine::Vector2 GetAspectSpaceSize(bool addDeviceSafeArea) const;
    /// The design area's height over the screen's height.
    float GetSafeScale(bool addDeviceSafeArea) const;

    /// The rectangle between one screen edge and the design area: `position` gets its centre
    /// from the screen's centre (y up) and `sizeDelta` its size, in pixels (x and y only).
    static void GetOutRect(engine::Vector3& position, engine::Vector3& sizeDelta,
                           SafeAreaHelper::Anchor targetAnchor, bool targetUseSafe,
                           bool targetUseDeviceSafe, bool targetInSafeRect,
                           const OrthographicSizer& orthographicSizer, bool addDeviceSafeArea);

    /// Fits the camera now if it has not fitted for the current screen yet (components that
    /// read the camera's size call it, whatever the order they started in).
    void FitIfDue();

protected:
    void Start() override;
    void LateUpdate() override;

private:
    RectFloatOffset AddDeviceSafeArea() const;
    void Setting();

    FitOnce fit_;
};

/// Registers OrthographicSizer.
void RegisterOrthographicSizerTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
