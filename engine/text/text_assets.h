// Resources loaders for text assets: font assets (.font.json) and fonts (.ttf, .otf, .ttc).
// Errors name the file.
#pragma once

namespace engine {

/// Registers the loaders with Resources. Safe to call twice.
void RegisterTextAssetLoaders();

}  // namespace engine
