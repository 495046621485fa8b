// Keeps the paint plane over the whole camera picture at every screen shape: a square as wide
// as the picture's longer side, centred on it, seen by the paint camera exactly as the main
// camera sees the picture. The square texture then spans the picture's longer side whatever
// the screen's shape, dabs stay round, and strokes stay on the picture when it is fitted again.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
}

class OpenCVTest;

class PaintPlaneSizer : public engine::Behaviour {
public:
    // Set in the scene.
    engine::Ref<OpenCVTest> openCVTest;       ///< the picture's quad (scaled to its frame)
    engine::Ref<engine::Camera> feedCamera;   ///< the camera that draws the picture
    engine::Ref<engine::Camera> paintCamera;  ///< the camera that draws this plane
    /// Side of the plane's mesh in its own units (the built-in plane is 10 across).
    float meshSize = 10;

protected:
    /// After the updates, so a picture fitted again in this frame is followed in this frame.
    void LateUpdate() override;
};

void RegisterPaintPlaneSizerTypes();
