// Makes a scene's meshes and shaders ready for drawing before its first frame: the buffers
// uploaded, the shaders compiled and linked, and each mesh drawn once with its material into
// one pixel of the screen that the frame then clears, so the driver builds its code for
// that draw in a frame of its own and not in the scene's first one.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GraphicsDevice;

class DrawPreparation {
public:
    DrawPreparation() = delete;

    /// Prepares `assets` (meshes and materials; others are left as they are) and draws each
    /// group of `drawn` that holds a mesh and a material once, on `device`.
    static void Prepare(GraphicsDevice& device, const std::vector<std::shared_ptr<Object>>& assets,
                        const std::vector<std::vector<std::shared_ptr<Object>>>& drawn);
};

}  // namespace engine
