// Sinks the mountain below the viewer's horizon as the earth's curvature does, seen through
// standard refraction. The mountain shader drops each vertex by (1 - k) d^2 / 2R for its
// horizontal distance d from the camera and hides what the earth's bulge covers; this
// component, on the mountain's anchor, gives the renderers under it those figures.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace engine {
class MeshRenderer;
}

class EarthCurvature : public engine::Behaviour {
public:
    /// The earth's radius in scene units (metres).
    float earthRadius = 6371000;
    /// Refraction coefficient k: air bends sight lines along the curvature, so the earth
    /// looks flatter (0.13 is the standard atmosphere's).
    float refraction = 0.13f;
    /// The viewer's eye above the ground the mountain stands on, in metres.
    float eyeHeight = 1.5f;

    /// (1 - k) / 2R, the drop per square unit of distance; 0 when the radius is not
    /// positive or k is 1 or more (no curvature to show).
    float CurvaturePerSquareUnit() const;
    /// How far a point `distance` units away (horizontally) sinks below the viewer's level.
    float Drop(float distance) const;

protected:
    void LateUpdate() override;
    /// A disabled component leaves the mountain on a flat earth.
    void OnDisable() override;

private:
    void Apply(float curvature);
    std::vector<engine::MeshRenderer*> renderers_;  // kept from frame to frame
};

/// Registers EarthCurvature (fields earthRadius, refraction, eyeHeight).
void RegisterEarthCurvatureTypes();
