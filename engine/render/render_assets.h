// Resources loaders for the rendering assets: textures (.png, .jpg), sprites (.png with an
// optional .sprite.json side file), materials (.mat.json) and meshes (.obj, or .mesh.json
// naming a generator), plus the built-in meshes "builtin/Quad" (one unit square facing -z,
// uv (0, 0) at its bottom-left as a camera looking along +z sees it) and "builtin/Plane"
// (10 x 10 units in x/z facing +y, 10 cells a side, u along +x and v along +z). Errors name
// the file.
#pragma once

namespace engine {

/// Registers the loaders with Resources. Safe to call twice.
void RegisterRenderAssetLoaders();

}  // namespace engine
