// Ray casts against the mesh colliders of the loaded scenes.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/ray.h"
#include "engine/physics/raycast_hit.h"

namespace engine {

class Physics {
public:
    /// The layer that default casts pass through.
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    /// Every layer but IgnoreRaycast.
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    /// The nearest hit of each enabled collider on an active object whose layer is in
    /// `layerMask`, no further than `maxDistance` along the ray; sorted nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                              int layerMask = DefaultRaycastLayers);
    /// The nearest of those hits, written to `hit`; false (and `hit` untouched) when none.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers);
};

}  // namespace engine
