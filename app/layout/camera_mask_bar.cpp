/*
 * Stretches a sprite over the rectangle that OrthographicSizer::GetOutRect returns for the chosen
 * anchor. Start() fits the bar once and LateUpdate() fits it again whenever fit_ reports that it
 * is due. Setting() does the work: it lets the camera's sizer fit first, takes the rectangle,
 * corrects it for the sprite's pivot, works out tiling for sliced or tiled sprites, and finally
 * converts from screen pixels to world units.
 */
#include "app/layout/camera_mask_bar.h"

#include <algorithm>

#include "app/layout/orthographic_sizer.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace Vorlent {

namespace {
using Anchor = SafeAreaHelper::Anchor;
}

void CameraMaskBar::Start() {
    Setting();
    // Marked done even when Setting() gave up early, so its warning is not logged again before the
    // next due fit.
    fit_.Done();
}

void CameraMaskBar::LateUpdate() {
    if (!fit_.Due()) return;
    Setting();
    fit_.Done();
}

// Leaves both arguments untouched when the camera or its sizer is missing, so callers must pass in
// usable values.
void CameraMaskBar::GetRect(engine::Vector3& position, engine::Vector3& sizeDelta) const {
    const engine::Camera* camera = targetCamera.Get();
    if (!camera) return;
    if (const auto* sizer = camera->GetComponent<OrthographicSizer>())
        OrthographicSizer::GetOutRect(position, sizeDelta, anchor, useSafe, useDeviceSafe,
                                      inSafeRect, *sizer, true);
}

void CameraMaskBar::Setting() {
    engine::Camera* camera = targetCamera.Get();
    if (!camera || !camera->orthographic) return;
    auto* sizer = camera->GetComponent<OrthographicSizer>();
    auto* renderer = GetComponent<engine::SpriteRenderer>();
    const engine::Sprite* sprite = renderer ? renderer->sprite.get() : nullptr;
    // Width, height and pixelsPerUnit are divisors further down, so zero must be stopped here.
    if (!sizer || !sprite || sprite->rect.width <= 0 || sprite->rect.height <= 0 ||
        sprite->pixelsPerUnit <= 0) {
        // Without the sizer there is no rectangle to cover, without a sprite nothing to
        // size: the bar stays as the scene placed it.
        engine::LogWarning(
            "CameraMaskBar::Setting(): '" + sceneObject()->name() + "' needs " +
            (!sizer ? "an OrthographicSizer on its camera" : "a sprite renderer with a sprite") +
            "; it is left as it is");
        return;
    }
    // The bar reads the camera's size: the sizer fits first, whichever started first.
    sizer->FitIfDue();

    engine::Transform* t = transform();
    engine::Vector3 pos = t->position();
    engine::Vector3 size = t->localScale();
    // Kept so that depth and z scale survive whatever GetRect writes into the vectors.
    const float previousZ = pos.z, previousScaleZ = size.z;
    GetRect(pos, size);

    const float ppu = sprite->pixelsPerUnit;
    const float tw = sprite->rect.width, th = sprite->rect.height;
    const float px = sprite->pivot.x * tw, py = sprite->pivot.y * th;
    // The sprite is drawn around its pivot: move the centre of the covered rectangle there.
    const float shiftX = size.x * (px / tw - 0.5f), shiftY = size.y * (py / th - 0.5f);
    // For a rectangle centred at 100 and 200 wide, a pivot.x of 0 gives a shift of -100 and puts
    // the transform at 0, the left edge. Flipping mirrors the sprite about its pivot, so the sign
    // turns and the transform goes to 200.
    pos.x = renderer->flipX ? pos.x - shiftX : pos.x + shiftX;
    pos.y = renderer->flipY ? pos.y - shiftY : pos.y + shiftY;

    const float hu = th / ppu, wu = tw / ppu;
    if (renderer->drawMode != engine::SpriteDrawMode::Simple) {
        const bool across = anchor == Anchor::Left || anchor == Anchor::Right;
        const bool along = anchor == Anchor::Top || anchor == Anchor::Bottom;
        if (across) {
            // Example with a 1 by 1 unit sprite, baseTileSize 1 and a bar 50 wide and 400 high: t0
            // is 1, len is 8, and size becomes 50 by 50. The renderer's 1 by 8 area scaled by 50
            // covers 50 by 400.
            float t0 = std::max(wu * baseTileSize, 0.01f);
            if (size.x < 0.01f) {
                renderer->size = {t0, t0};
            } else {
                float k = 1;
                float len = t0 * (size.y / size.x);
                // Caps the repeats along the bar by shrinking both sides by k. With maxTileSize 4
                // the example gets k 0.5, an area of 0.5 by 4 and a scale of 100, which still
                // covers 50 by 400.
                if (maxTileSize >= 0.01f && len > hu * maxTileSize) {
                    k = (hu * maxTileSize) / len;
                    t0 = t0 * k;
                    len = hu * maxTileSize;
                }
                renderer->size = {t0, len};
                // A tile count of 0 across would make the bar endless: keep its size then.
                if (k * baseTileSize > 0) size.x = size.x / (k * baseTileSize);
                // Makes size.x / wu equal size.y / hu, so the scale is uniform and the tiles are
                // not distorted.
                size.y = (hu / wu) * size.x;
            }
        } else if (along) {
            // The same calculation with the axes swapped, for bars that run horizontally.
            float t0 = std::max(hu * baseTileSize, 0.01f);
            if (size.y < 0.01f) {
                renderer->size = {t0, t0};
            } else {
                float k = 1;
                float len = t0 * (size.x / size.y);
                if (maxTileSize >= 0.01f && len > wu * maxTileSize) {
                    k = (wu * maxTileSize) / len;
                    t0 = t0 * k;
                    len = wu * maxTileSize;
                }
                renderer->size = {len, t0};
                if (k * baseTileSize > 0) size.y = size.y / (k * baseTileSize);
                size.x = (wu / hu) * size.y;
            }
        }
    }
    engine::Vector2 scale{size.x / wu, size.y / hu};
    // World units per screen pixel, as orthographicSize is half the view's height: size 5 on a
    // 1000-pixel-high screen gives 0.01, so 400 pixels become 4 units.
    const float u = (camera->orthographicSize + camera->orthographicSize) /
                    static_cast<float>(engine::Screen::height());
    scale = scale * u;
    pos.x *= u;
    pos.y *= u;
    t->SetPosition({pos.x, pos.y, previousZ});
    t->SetLocalScale({scale.x, scale.y, previousScaleZ});
}

void RegisterCameraMaskBarTypes(engine::TypeRegistry& registry) {
    // fit_ is not registered, being run-time state that Start() and LateUpdate() manage.
    registry.Component<CameraMaskBar>("CameraMaskBar")
        .Field("targetCamera", &CameraMaskBar::targetCamera)
        .Field("anchor", &CameraMaskBar::anchor)
        .Field("useSafe", &CameraMaskBar::useSafe)
        .Field("useDeviceSafe", &CameraMaskBar::useDeviceSafe)
        .Field("inSafeRect", &CameraMaskBar::inSafeRect)
        .Field("baseTileSize", &CameraMaskBar::baseTileSize)
        .Field("maxTileSize", &CameraMaskBar::maxTileSize);
}

}  // namespace Vorlent
