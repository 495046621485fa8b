#include "engine/render/sprite_renderer.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

/// One run of geometry along an axis: positions (world units, from the sprite's start
/// edge) and texture coordinates (normalised).
struct Span {
    float p0, p1, t0, t1;
};

// Repeating more than this many tiles per axis is surely a mistake (a tiny sprite on a huge
// area); the rest is stretched rather than building a huge mesh.
constexpr int kMaxTilesPerAxis = 256;

/// Spans along one axis. `start`, `length`: the sprite's rect on this axis in pixels;
/// `b0`, `b1`: borders in pixels; `texSize`: texture size in pixels; `drawLength`: world
/// units to fill (Sliced, Tiled).
std::vector<Span> AxisSpans(SpriteDrawMode mode, float start, float length, float b0, float b1,
                            float texSize, float ppu, float drawLength) {
    auto tex = [&](float pixel) { return (start + pixel) / texSize; };
    std::vector<Span> out;
    if (mode == SpriteDrawMode::Simple) {
        out.push_back({0, length / ppu, tex(0), tex(length)});
        return out;
    }
    const float d = std::max(drawLength, 0.0f);
    float c0 = b0 / ppu, c1 = b1 / ppu;
    if (c0 + c1 > d && c0 + c1 > 0) {
        // Too small for both borders: shrink them together, as nothing is left between.
        const float k = d / (c0 + c1);
        c0 *= k;
        c1 *= k;
    }
    if (c0 > 0) out.push_back({0, c0, tex(0), tex(b0)});
    const float middle = d - c0 - c1;
    const float innerPixels = length - b0 - b1;
    if (middle > 0 && innerPixels > 0) {
        const float tile = innerPixels / ppu;
        if (mode == SpriteDrawMode::Sliced || middle / tile > kMaxTilesPerAxis) {
            out.push_back({c0, c0 + middle, tex(b0), tex(b0 + innerPixels)});
        } else {
            for (float p = c0; p < c0 + middle - 1e-5f * tile; p += tile) {
                const float end = std::min(p + tile, c0 + middle);
                out.push_back({p, end, tex(b0), tex(b0 + innerPixels * (end - p) / tile)});
            }
        }
    }
    if (c1 > 0) out.push_back({d - c1, d, tex(length - b1), tex(length)});
    return out;
}

}  // namespace

SpriteRenderer::~SpriteRenderer() = default;

Vector3 SpriteRenderer::sortPosition() const {
    const Transform* t = transform();
    return t ? t->position() : Vector3{};
}

SpriteRenderer::GeometryKey SpriteRenderer::CurrentKey() const {
    GeometryKey k;
    k.sprite = sprite.get();
    k.rect = sprite->rect;
    k.border = sprite->border;
    k.pivot = sprite->pivot;
    k.pixelsPerUnit = sprite->pixelsPerUnit;
    k.textureWidth = sprite->texture->width();
    k.textureHeight = sprite->texture->height();
    k.drawMode = drawMode;
    // Simple ignores the draw size: keep it out of the key so changing it rebuilds nothing.
    k.size = drawMode == SpriteDrawMode::Simple ? Vector2{} : size;
    k.flipX = flipX;
    k.flipY = flipY;
    k.color = color;
    return k;
}

void SpriteRenderer::RebuildMesh(const GeometryKey& k) {
    const float ppu = k.pixelsPerUnit > 0 ? k.pixelsPerUnit : 100;
    const auto xs = AxisSpans(k.drawMode, k.rect.x, k.rect.width, k.border.x, k.border.z,
                              static_cast<float>(k.textureWidth), ppu, k.size.x);
    const auto ys = AxisSpans(k.drawMode, k.rect.y, k.rect.height, k.border.y, k.border.w,
                              static_cast<float>(k.textureHeight), ppu, k.size.y);
    const float width =
        k.drawMode == SpriteDrawMode::Simple ? k.rect.width / ppu : std::max(k.size.x, 0.0f);
    const float height =
        k.drawMode == SpriteDrawMode::Simple ? k.rect.height / ppu : std::max(k.size.y, 0.0f);
    const float ox = -k.pivot.x * width, oy = -k.pivot.y * height;
    const float sx = k.flipX ? -1.0f : 1.0f, sy = k.flipY ? -1.0f : 1.0f;

    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    positions.reserve(xs.size() * ys.size() * 4);
    uvs.reserve(positions.capacity());
    triangles.reserve(xs.size() * ys.size() * 6);
    for (const Span& y : ys) {
        for (const Span& x : xs) {
            const int base = static_cast<int>(positions.size());
            positions.push_back({sx * (ox + x.p0), sy * (oy + y.p0), 0});
            positions.push_back({sx * (ox + x.p1), sy * (oy + y.p0), 0});
            positions.push_back({sx * (ox + x.p1), sy * (oy + y.p1), 0});
            positions.push_back({sx * (ox + x.p0), sy * (oy + y.p1), 0});
            uvs.push_back({x.t0, y.t0});
            uvs.push_back({x.t1, y.t0});
            uvs.push_back({x.t1, y.t1});
            uvs.push_back({x.t0, y.t1});
            for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + i);
        }
    }
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>("SpriteRenderer");
        mesh_->MarkDynamic();
    }
    mesh_->Clear();
    mesh_->SetVertices(positions);
    mesh_->SetUVs(uvs);
    mesh_->SetColors32(std::vector<Color32>(positions.size(), Color32(k.color)));
    mesh_->SetTriangles(std::move(triangles));
    builtKey_ = k;
}

bool SpriteRenderer::PrepareDraw(DrawCall& call, const DrawView&) {
    if (!sprite || !sprite->texture) return false;
    const GeometryKey key = CurrentKey();
    if (!mesh_ || !(key == builtKey_)) RebuildMesh(key);
    call.mesh = mesh_->GetNativeMesh();
    if (!call.mesh) return false;
    const Material* material = sharedMaterial.get();
    if (!material) {
        if (!defaultMaterial_) {
            defaultMaterial_ = std::make_shared<Material>("ui");
            defaultMaterial_->blend = BlendMode::Alpha;
            // Opaque geometry in front hides a sprite; sprites never hide each other by depth.
            defaultMaterial_->depthTest = true;
            defaultMaterial_->depthWrite = false;
        }
        material = defaultMaterial_.get();
    }
    material->ApplyTo(call);
    call.SetTexture("_MainTex", sprite->texture->GetNativeTexture());
    if (const Transform* t = transform()) call.model = t->localToWorldMatrix();
    return true;
}

}  // namespace engine
