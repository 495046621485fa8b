// A stratovolcano as a terrain mesh: a concave cone that steepens towards a summit crater,
// gullies and ridges running down its flanks, a shoulder and an uneven foot, so that it
// reads as a real mountain from 1 to 100 km. Built from a seed, the same on every run.
#pragma once

#include <cstdint>

#include "engine/render/mesh.h"

namespace engine {

/// Sizes in the mesh's units (metres in the camera scene).
struct StratovolcanoSettings {
    /// The crater rim's highest point above the base.
    float height = 3720;
    /// Mean radius of the foot; the foot's own radius wanders by a few percent around it.
    float baseRadius = 19000;
    float craterRadius = 350;
    /// Depth of the crater floor below the highest point of the rim.
    float craterDepth = 230;
    /// Rings from the crater's centre to the foot, and vertices around each ring.
    int rings = 150;
    int segments = 360;
    uint32_t seed = 7;
};

/// Vertex colours carry what the mountain shader needs besides height and slope:
/// r: how deep in a gully the vertex lies (1 on a gully floor, 0 off gullies);
/// g: a slow noise (0..1) that makes the snow line ragged;
/// b: a faster noise (0..1) that breaks up the forest's edge.
/// The base lies at y = 0; the crater's centre at x = 0; the foot's nearest point towards
/// -z at z = 0, so the mountain stands beyond its origin. Faces point up (counter-clockwise
/// seen from above).
Mesh BuildStratovolcano(const StratovolcanoSettings& settings);

}  // namespace engine
