// Meshes made by code from a few numbers. A ".mesh.json" asset names a generator and its
// settings instead of listing vertices:
//   {"generator": "quad", "width": 1, "height": 1}
//   {"generator": "plane", "width": 10, "depth": 10, "segments": 10}
//   {"generator": "stratovolcano", "height": 3720, "baseRadius": 19000, "craterRadius": 350,
//    "craterDepth": 230, "rings": 150, "segments": 360, "seed": 7}
// Every setting but "generator" may be left out (the defaults above).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/render/mesh.h"

namespace engine {

class ProceduralMesh {
public:
    ProceduralMesh() = delete;

    /// The mesh a generator description makes; nullopt with the JSON key and reason in
    /// `error` on bad data.
    static std::optional<Mesh> FromJson(std::string_view text, std::string* error = nullptr);
};

}  // namespace engine
