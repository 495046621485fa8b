/*
 * Recomputes the local scale from scratch in each update, so changes to the sprite, the parent or
 * the target are picked up without any notice. The wanted size is first converted into the
 * parent's space, then divided by the sprite's own unscaled side.
 */
#include "app/layout/sprite_sizer.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace Vorlent {

namespace {
/// a / b, or a where b is 0 (a zero scale leaves that axis unsized rather than endless).
float Over(float a, float b) {
    return b != 0 ? a / b : a;
}
}  // namespace

void SpriteSizer::Update() {
    // Without a sprite these ones make the side 1, so the scale is simply the converted size.
    float ppu = 1, tw = 1, th = 1;
    if (const auto* renderer = GetComponent<engine::SpriteRenderer>();
        renderer && renderer->sprite) {
        ppu = renderer->sprite->pixelsPerUnit;
        tw = renderer->sprite->rect.width;
        th = renderer->sprite->rect.height;
    }
    engine::Transform* t = transform();
    const engine::Transform* parent = t->parent();
    float sx = size, sy = size;
    // A size of 3 under a parent scaled by 2 becomes 1.5, and a target scaled by 4 turns that into
    // 6. The object itself is refused as target, since its scale would feed back into itself on
    // every update. When neither branch applies, size is used as in Local mode.
    if (spaceMode == SpaceMode::World && parent) {
        const engine::Vector3 ps = parent->lossyScale();
        sx = Over(size, ps.x);
        sy = Over(size, ps.y);
    } else if (spaceMode == SpaceMode::Target && parent && spaceTarget && spaceTarget.Get() != t) {
        const engine::Vector3 ps = parent->lossyScale();
        const engine::Vector3 ts = spaceTarget->lossyScale();
        sx = Over(size, ps.x) * ts.x;
        sy = Over(size, ps.y) * ts.y;
    }
    // A sprite 200 pixels high at 100 pixels per unit has side 2 and d 0.5, so size 3 gives scale
    // 1.5.
    const float side = orientation == Orientation::Vertical ? Over(th, ppu) : Over(tw, ppu);
    const float d = Over(1.0f, side);
    t->SetLocalScale({sx * d, sy * d, t->localScale().z});
}

void RegisterSpriteSizerTypes(engine::TypeRegistry& registry) {
    registry.Enum<SpriteSizer::Orientation>({{"Vertical", 0}, {"Horizontal", 1}});
    registry.Enum<SpriteSizer::SpaceMode>({{"Local", 0}, {"World", 1}, {"Target", 2}});
    registry.Component<SpriteSizer>("SpriteSizer")
        .Field("size", &SpriteSizer::size)
        .Field("orientation", &SpriteSizer::orientation)
        .Field("spaceMode", &SpriteSizer::spaceMode)
        .Field("spaceTarget", &SpriteSizer::spaceTarget);
}

}  // namespace Vorlent
