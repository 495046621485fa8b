/*
 * Describes MeshCollider and its two fields to the type registry by name.
 */
#include "engine/physics/physics_types.h"

#include "engine/core/type_registry.h"
#include "engine/physics/mesh_collider.h"

namespace engine {

void RegisterPhysicsTypes() {
    // Set on the first call, so a later one registers nothing.
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Get()
        .Component<MeshCollider>("MeshCollider")
        .Field("sharedMesh", &MeshCollider::sharedMesh)
        .Field("enabled", &MeshCollider::enabled);
}

}  // namespace engine
