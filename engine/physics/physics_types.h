// Registers the physics kinds (mesh colliders) with the type registry.
#pragma once

namespace engine {

/// Registers MeshCollider and its fields. Safe to call twice.
void RegisterPhysicsTypes();

}  // namespace engine
