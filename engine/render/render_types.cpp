#include "engine/render/render_types.h"

#include "engine/core/type_registry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace engine {

void RegisterRenderTypes() {
    static bool done = false;
    if (done) return;
    done = true;

    TypeRegistry& registry = TypeRegistry::Get();
    registry.Enum<SpriteDrawMode>({{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}});
    registry.Component<MeshRenderer>("MeshRenderer")
        .Field("sharedMesh", &MeshRenderer::sharedMesh)
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Field("sortingLayerName", &MeshRenderer::sortingLayerName)
        .Field("sortingOrder", &MeshRenderer::sortingOrder);
    registry.Component<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("drawMode", &SpriteRenderer::drawMode)
        .Field("size", &SpriteRenderer::size)
        .Field("sortingLayerName", &SpriteRenderer::sortingLayerName)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("sharedMaterial", &SpriteRenderer::sharedMaterial);
    registry.Component<SortingGroup>("SortingGroup")
        .Field("sortingLayerName", &SortingGroup::sortingLayerName)
        .Field("sortingOrder", &SortingGroup::sortingOrder);
}

}  // namespace engine
