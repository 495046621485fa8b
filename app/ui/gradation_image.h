// Recolours the mesh of the graphic on its object with a linear gradient between two colours,
// along one of four directions across the mesh's own bounds, each time the mesh is rebuilt.
// On an image both colours are multiplied by the image's colour; the colours it writes are
// final (the renderer does not multiply the graphic's colour into them again).
#pragma once

#include "engine/core/math.h"
#include "engine/ui/base_mesh_effect.h"

namespace engine {
class TypeRegistry;
}

class GradationImage : public engine::BaseMeshEffect {
public:
    enum class Direction : int {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3
    };

    engine::Color32 startColor{255, 255, 255, 255};
    engine::Color32 endColor{0, 0, 0, 255};
    Direction direction = Direction::LeftToRight;

    void ModifyMesh(engine::VertexHelper& vh) override;
};

/// Registers GradationImage and its direction names.
void RegisterGradationImageTypes(engine::TypeRegistry& registry);
