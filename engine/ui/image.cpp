/*
 * Builds the mesh of a sprite image in one of four layouts: plain, nine-sliced, tiled or partly
 * filled. OnPopulateMesh picks the layout, and each one computes matching positions and texture
 * coordinates that end up in Quad. Sprite pixels become canvas units through pixelsPerUnit, which
 * depends on the sprite, the canvas and the image's multiplier. UV vectors hold the left, bottom,
 * right and top edges in x, y, z and w, and borders use the same order.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
// Tiles beyond this many per image are dropped: a tiny sprite over a huge rect would
// otherwise emit millions of quads.
constexpr int kMaxTiles = 16384;

void Quad(VertexHelper& vh, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
          float v1) {
    // Empty or inverted areas emit nothing, so callers can pass collapsed cells without checking
    // them.
    if (x1 <= x0 || y1 <= y0) return;
    UIVertex q[4];
    q[0].position = {x0, y0, 0};
    q[1].position = {x0, y1, 0};
    q[2].position = {x1, y1, 0};
    q[3].position = {x1, y0, 0};
    q[0].uv0 = {u0, v0};
    q[1].uv0 = {u0, v1};
    q[2].uv0 = {u1, v1};
    q[3].uv0 = {u1, v0};
    vh.AddUIVertexQuad(q);
}

/// Repeats a tile of `tw` x `th` from the region's bottom-left, cutting the last ones short.
void Tile(VertexHelper& vh, float x0, float y0, float x1, float y1, float tw, float th, float u0,
          float v0, float u1, float v1, int& budget) {
    if (x1 <= x0 || y1 <= y0 || tw <= 0 || th <= 0) return;
    // The small tolerance stops rounding in the repeated additions from adding a sliver of a tile
    // at the far edge.
    for (float y = y0; y < y1 - 1e-4f; y += th) {
        const float yy = std::min(y + th, y1);
        // A shortened tile shows only the matching part of its texture: with th = 10 and 5 units
        // left, vv lies halfway between v0 and v1.
        const float vv = v0 + (v1 - v0) * (yy - y) / th;
        for (float x = x0; x < x1 - 1e-4f; x += tw) {
            // The budget is shared by reference across all cells of an image; once it is spent,
            // the remaining cells emit nothing.
            if (budget-- <= 0) return;
            const float xx = std::min(x + tw, x1);
            Quad(vh, x, y, xx, yy, u0, v0, u0 + (u1 - u0) * (xx - x) / tw, vv);
        }
    }
}
}  // namespace

// Sprite pixels per canvas unit, used as a divisor. A sprite at 200 with a reference of 100 and
// multiplier 1 gives 2, so 100 sprite pixels cover 50 units. A multiplier of zero or less counts
// as 1.
float Image::pixelsPerUnit() const {
    const float spritePpu = sprite ? sprite->pixelsPerUnit : 100;
    const Canvas* c = canvas();
    const float reference = c ? c->referencePixelsPerUnit() : 100;
    const float m = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
    return spritePpu / reference * m;
}

std::shared_ptr<Texture> Image::mainTextureFor(int) const {
    if (sprite && sprite->texture) return sprite->texture;
    return Graphic::mainTextureFor(0);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    const float ppu = pixelsPerUnit();
    // Anchors are brought together first so that sizeDelta alone gives the size, with no stretch
    // from the parent.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {sprite->rect.width / ppu, sprite->rect.height / ppu};
}

// Shrinks one side of the rect to the sprite's proportions and shares out the freed space by the
// pivot. A 200 x 100 rect with a square sprite becomes 100 wide, and a pivot x of 0.5 moves it
// right by 50. Zero heights return the rect unchanged, as they would be divided by.
Rect Image::AspectFitted(const Rect& r) const {
    if (!preserveAspect || !sprite || sprite->rect.height <= 0 || r.height <= 0) return r;
    const float aspect = sprite->rect.width / sprite->rect.height;
    const RectTransform* rt = rectTransform();
    const Vector2 pv = rt ? rt->pivot : Vector2{0.5f, 0.5f};
    Rect out = r;
    if (r.width / r.height > aspect) {
        out.width = r.height * aspect;
        out.x += (r.width - out.width) * pv.x;
    } else {
        out.height = r.width / aspect;
        out.y += (r.height - out.height) * pv.y;
    }
    return out;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    const bool bordered = sprite && (sprite->border.x > 0 || sprite->border.y > 0 ||
                                     sprite->border.z > 0 || sprite->border.w > 0);
    // Only Filled and Simple honour preserveAspect; Sliced covers the whole rect even when it
    // falls back to the simple quad for lack of borders.
    switch (type) {
        case Type::Sliced:
            if (bordered) return PopulateSliced(vh, r);
            return PopulateSimple(vh, r);
        case Type::Tiled:
            return PopulateTiled(vh, r);
        case Type::Filled:
            return PopulateFilled(vh, AspectFitted(r));
        case Type::Simple:
        default:
            return PopulateSimple(vh, AspectFitted(r));
    }
}

void Image::PopulateSimple(VertexHelper& vh, const Rect& r) const {
    const Vector4 uv = sprite ? sprite->outerUV() : Vector4{0, 0, 1, 1};
    Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.x, uv.y, uv.z, uv.w);
}

// Needs a sprite: the caller gets here only when one with a border is set.
void Image::PopulateSliced(VertexHelper& vh, const Rect& r) const {
    const Vector4 outer = sprite->outerUV(), inner = sprite->innerUV();
    const float ppu = pixelsPerUnit();
    float l = sprite->border.x / ppu, b = sprite->border.y / ppu, rr = sprite->border.z / ppu,
          t = sprite->border.w / ppu;
    // A rect smaller than its borders shrinks them in proportion rather than folding over.
    if (l + rr > r.width && l + rr > 0) {
        // Borders of 30 and 10 in a rect 20 wide give k = 0.5, so they become 15 and 5 and the
        // centre column has no width left.
        const float k = r.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    // Four cut lines per axis bound three cells, and the same index picks the matching texture cut
    // in us and vs.
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            Quad(vh, xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1]);
        }
}

void Image::PopulateTiled(VertexHelper& vh, const Rect& r) const {
    if (!sprite) return PopulateSimple(vh, r);
    const Vector4 outer = sprite->outerUV(), inner = sprite->innerUV();
    const float ppu = pixelsPerUnit();
    const Vector4 bp = sprite->border;
    // Nine cells: the corners once, the edges repeated along their length, the centre both
    // ways; each cell's tile is its part of the sprite at native size.
    const float l = bp.x / ppu, b = bp.y / ppu, rr = bp.z / ppu, t = bp.w / ppu;
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    // A sprite 64 pixels wide with side borders of 16 has a centre tile of 32 at one pixel per
    // unit; in a rect 112 wide the centre spans 80 and gets tiles of 32, 32 and 16. Without
    // borders the outer cells are empty and the whole sprite repeats.
    const float tw[3] = {l, (sprite->rect.width - bp.x - bp.z) / ppu, rr};
    const float th[3] = {b, (sprite->rect.height - bp.y - bp.w) / ppu, t};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    int budget = kMaxTiles;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            Tile(vh, xs[x], ys[y], xs[x + 1], ys[y + 1], tw[x], th[y], us[x], vs[y], us[x + 1],
                 vs[y + 1], budget);
        }
}

// Cuts position and texture by the same fraction, so the sprite is uncovered rather than squeezed.
// Any method but Horizontal fills vertically, and any origin but 1 starts from the left or bottom.
void Image::PopulateFilled(VertexHelper& vh, const Rect& r) const {
    const float a = mathf::Clamp01(fillAmount);
    if (a <= 0) return;
    const Vector4 uv = sprite ? sprite->outerUV() : Vector4{0, 0, 1, 1};
    float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
    float u0 = uv.x, u1 = uv.z, v0 = uv.y, v1 = uv.w;
    if (fillMethod == FillMethod::Horizontal) {
        if (fillOrigin == 1) {
            // With a rect from 0 to 100, an amount of 0.25 and u from 0 to 1, x0 becomes 75 and u0
            // becomes 0.75: the right quarter shows.
            x0 = x1 - r.width * a;
            u0 = u1 - (uv.z - uv.x) * a;
        } else {
            x1 = x0 + r.width * a;
            u1 = u0 + (uv.z - uv.x) * a;
        }
    } else {
        if (fillOrigin == 1) {
            y0 = y1 - r.height * a;
            v0 = v1 - (uv.w - uv.y) * a;
        } else {
            y1 = y0 + r.height * a;
            v1 = v0 + (uv.w - uv.y) * a;
        }
    }
    Quad(vh, x0, y0, x1, y1, u0, v0, u1, v1);
}

}  // namespace engine
