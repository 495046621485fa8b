/*
 * Describes the rendering components to the type registry as tables that pair a name with a
 * member, so that their fields can be reached by name. It runs once; later calls return at the
 * static flag. The names are what data files spell, so renaming a string here breaks existing data
 * even when the C++ member keeps its name.
 */
#include "engine/render/render_types.h"

#include "engine/core/type_registry.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace engine {

void RegisterRenderTypes() {
    static bool done = false;
    if (done) return;
    done = true;

    TypeRegistry& registry = TypeRegistry::Get();
    // Each name is paired with the enumerator's number, so these have to stay in step with the
    // declaration of the enum.
    registry.Enum<CameraClearFlags>(
        {{"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}});
    // Most entries point straight at a member; "aspect" is written through SetAspect and read back
    // from aspect_ by the lambda.
    registry.Component<Camera>("Camera")
        .Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("targetTexture", &Camera::targetTexture)
        .Field("rect", &Camera::rect)
        .Setter("aspect", &Camera::SetAspect, [](const Camera& c) { return c.aspect_; });

    registry.Enum<SpriteDrawMode>({{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}});
    // The sorting fields are listed once here; the mesh and sprite renderers below name Renderer
    // as their base instead of repeating them.
    registry.Component<Renderer>("Renderer")
        .Field("sortingLayerName", &Renderer::sortingLayerName)
        .Field("sortingOrder", &Renderer::sortingOrder);
    registry.Component<MeshRenderer, Renderer>("MeshRenderer")
        .Field("sharedMesh", &MeshRenderer::sharedMesh)
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Field("impostor", &MeshRenderer::impostor);
    registry.Component<SpriteRenderer, Renderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("drawMode", &SpriteRenderer::drawMode)
        .Field("size", &SpriteRenderer::size)
        .Field("sharedMaterial", &SpriteRenderer::sharedMaterial);
    // Registered without Renderer as its base, so it lists its own two sorting fields.
    registry.Component<SortingGroup>("SortingGroup")
        .Field("sortingLayerName", &SortingGroup::sortingLayerName)
        .Field("sortingOrder", &SortingGroup::sortingOrder);
}

}  // namespace engine
