// Resources loaders for the rendering assets: textures (.png, .jpg), sprites (.png with an
// optional .sprite.json side file), materials (.mat.json) and meshes (.obj). Errors name
// the file.
#pragma once

namespace engine {

/// Registers the loaders with Resources. Safe to call twice.
void RegisterRenderAssetLoaders();

}  // namespace engine
