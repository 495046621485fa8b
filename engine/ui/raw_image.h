// Draws any texture (a camera frame, a render texture) over its rect with a uv rectangle.
#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    /// Normalised part of the texture shown.
    Rect uvRect{0, 0, 1, 1};

    std::shared_ptr<Texture> mainTextureFor(int subMesh) const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace engine
