// A collider shaped like a mesh, placed by its object's transform; ray casts hit both
// faces of its triangles and report the texture coordinate at the point hit.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshCollider : public Component {
public:
    /// The triangles tested, in the object's local space; none: never hit.
    std::shared_ptr<Mesh> sharedMesh;
    /// A disabled collider is never hit.
    bool enabled = true;
};

}  // namespace engine
