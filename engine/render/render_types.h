// Registers the scene-drawing kinds (MeshRenderer, SpriteRenderer, SortingGroup) and the
// sprite draw modes with the type registry so data files can make them.
#pragma once

namespace engine {

/// Registers the renderer kinds, their fields and enums. Safe to call twice.
void RegisterRenderTypes();

}  // namespace engine
