// Places an object, or sizes and places a UI rectangle, at the centre of the safe design area
// of an orthographic camera's OrthographicSizer, when it starts.
#pragma once

#include "app/layout/fit_once.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class SafeRectOn2D : public engine::Behaviour {
public:
    /// The camera whose OrthographicSizer (with its `safeRect`) defines the area.
    engine::Ref<engine::Camera> targetCamera;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Setting();

    FitOnce fit_;
};

/// Registers SafeRectOn2D.
void RegisterSafeRectOn2DTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
