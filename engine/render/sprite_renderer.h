// Draws a sprite as a quad (or nine slices, or tiles) at its object's transform, tinted by
// its colour; sprites always blend and sort with transparent meshes by sorting layer,
// order in layer and distance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

class Material;
class Mesh;
class Sprite;

/// How a sprite fills its draw size: at its own size, nine-sliced (corners keep their
/// pixel size, edges and centre stretch) or with edges and centre repeated.
enum class SpriteDrawMode { Simple, Sliced, Tiled };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;
    ~SpriteRenderer() override;

    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    /// Mirror the sprite about its pivot.
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    /// Draw size in world units for Sliced and Tiled (Simple uses the sprite's own size).
    Vector2 size{1, 1};
    /// Optional; null draws with a blended "ui" material. The sprite's texture is always
    /// bound as _MainTex.
    std::shared_ptr<Material> sharedMaterial;

    /// True with a sprite.
    bool HasSomethingToDraw() const override { return sprite != nullptr; }
    /// The object's position.
    Vector3 sortPosition() const override;
    bool PrepareDraw(DrawCall& call, const DrawView& view) override;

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
