// A sprite that covers one screen edge of a 2D scene fitted by an OrthographicSizer: when it
// starts it moves and scales its sprite over the rectangle between that edge and the design
// area (the whole gap, only the device's unsafe strip, or the gap without the strip). A tiled
// or sliced sprite keeps its pattern at a bounded tile count.
#pragma once

#include "app/layout/fit_once.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class CameraMaskBar : public engine::Behaviour {
public:
    /// The camera whose OrthographicSizer defines the bar.
    engine::Ref<engine::Camera> targetCamera;
    /// The screen edge the bar covers.
    SafeAreaHelper::Anchor anchor = SafeAreaHelper::Anchor::Left;
    bool useSafe = true;
    bool useDeviceSafe = true;
    bool inSafeRect = true;
    /// Tiles across the bar's thickness.
    float baseTileSize = 1;
    /// Most tiles along the bar's length.
    float maxTileSize = 10;

    /// Fills `position` (the bar's centre from the screen's centre) and `sizeDelta` (its
    /// size) in pixels from the camera's OrthographicSizer; without one they stay as given.
    void GetRect(engine::Vector3& position, engine::Vector3& sizeDelta) const;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Setting();

    FitOnce fit_;
};

/// Registers CameraMaskBar.
void RegisterCameraMaskBarTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
