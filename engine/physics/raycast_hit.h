// What a ray cast reports about one collider it struck.
#pragma once

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class MeshCollider;

struct RaycastHit {
    /// Where the ray struck, in world space.
    Vector3 point;
    /// Unit normal of the triangle struck, in world space, on the side the ray came from.
    Vector3 normal;
    /// World units from the ray's origin to the point.
    float distance = 0;
    Ref<MeshCollider> collider;
    /// The mesh's texture coordinate at the point, interpolated across the triangle;
    /// (0, 0) for a mesh without texture coordinates.
    Vector2 textureCoord;
    /// Which triangle of the mesh (its first index is at 3 * triangleIndex); -1 for none.
    int triangleIndex = -1;
};

}  // namespace engine
