// Base of components that rewrite a graphic's mesh after it is populated (gradients,
// shadows). Every enabled effect on the graphic's object runs, in component order.
#pragma once

#include "engine/core/behaviour.h"

namespace engine {

class Graphic;
class VertexHelper;

class BaseMeshEffect : public Behaviour {
public:
    /// Rewrites the vertices of the graphic on the same object.
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    /// The graphic on the same object, if any.
    Graphic* graphic() const;
};

}  // namespace engine
