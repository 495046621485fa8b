// Draws a sprite as a quad (or nine slices, or tiles) at its object's transform, tinted by
// its colour; sprites always blend and sort with transparent meshes by sorting layer,
// order in layer and distance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/graphics_device.h"

namespace engine {

class Material;
class Mesh;
class Sprite;

/// How a sprite fills its draw size: at its own size, nine-sliced (corners keep their
/// pixel size, edges and centre stretch) or with edges and centre repeated.
enum class SpriteDrawMode { Simple, Sliced, Tiled };

class SpriteRenderer : public Behaviour {
public:
    SpriteRenderer() = default;
    /// A copy makes its own geometry and default material.
    SpriteRenderer(const SpriteRenderer& other);
    ~SpriteRenderer() override;

    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    /// Mirror the sprite about its pivot.
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    /// Draw size in world units for Sliced and Tiled (Simple uses the sprite's own size).
    Vector2 size{1, 1};
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    /// Optional; null draws with a blended "ui" material. The sprite's texture is always
    /// bound as _MainTex.
    std::shared_ptr<Material> sharedMaterial;

    /// World position that distance sorting uses: the object's position.
    Vector3 sortPosition() const;
    /// Fills mesh, model matrix, shader, properties and render state of `call` for the
    /// current device; false when there is no sprite or nothing to draw.
    bool PrepareDraw(DrawCall& call);

private:
    struct GeometryKey {
        const Sprite* sprite = nullptr;
        Rect rect;
        Vector4 border;
        Vector2 pivot;
        float pixelsPerUnit = 0;
        int textureWidth = 0, textureHeight = 0;
        SpriteDrawMode drawMode = SpriteDrawMode::Simple;
        Vector2 size;
        bool flipX = false, flipY = false;
        Color color;
        bool operator==(const GeometryKey&) const = default;
    };
    GeometryKey CurrentKey() const;
    void RebuildMesh(const GeometryKey& key);

    std::shared_ptr<Mesh> mesh_;
    GeometryKey builtKey_;
    std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace engine
