/*
 * Turns the place of a UI element or a sprite into a rectangle whose y grows downwards. Both
 * routes find the bottom-left, top-left and bottom-right corners in a space whose y grows upwards,
 * flip y against the screen height and divide by the density. Unusable input is logged and gives
 * an all-zero rectangle rather than an exception.
 */
#include "app/services/safe_area_helper.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using engine::Rect;
using engine::Vector3;

Rect SafeAreaHelper::RectTransformToScreen(const engine::Canvas* canvas,
                                           const engine::RectTransform* target, float d) {
    if (!canvas || !target || !canvas->rectTransform()) {
        engine::LogError(
            "SafeAreaHelper::RectTransformToScreen(): no canvas or no target rectangle");
        return Rect(0, 0, 0, 0);
    }
    const engine::RectTransform* canvasRect = canvas->rectTransform();
    const float sw = static_cast<float>(engine::Screen::width());
    const float sh = static_cast<float>(engine::Screen::height());
    const Rect own = canvasRect->rect();
    const float cw = own.width, ch = own.height;
    if (cw == 0 || ch == 0 || d == 0) {
        engine::LogError("SafeAreaHelper::RectTransformToScreen(): empty canvas or zero density");
        return Rect(0, 0, 0, 0);
    }

    Vector3 corners[4];
    target->GetWorldCorners(corners);
    // Canvas space takes the canvas's own position, rotation and scale out of the corners, so the
    // scaling below can work from its plain width and height.
    for (Vector3& c : corners) c = canvasRect->InverseTransformPoint(c);
    const Vector3& bl = corners[0];
    const Vector3& tl = corners[1];
    const Vector3& br = corners[3];

    // Half the screen is added below because the corners count from the canvas's centre, which
    // needs a centred pivot. With an 800 by 600 canvas, a 1600 by 1200 screen and d = 2, a left
    // edge at -100 gives x = (2 * -100 + 800) / 2 = 300, and a top edge at 50 gives y = (1200 - (2
    // * 50 + 600)) / 2 = 250.
    const float sx = sw / cw;
    const float sy = sh / ch;
    const float x = (sx * bl.x + sw * 0.5f) / d;
    const float y = (sh - (sy * tl.y + sh * 0.5f)) / d;
    const float width = sx * (br.x - bl.x) / d;
    const float height = sy * (tl.y - bl.y) / d;
    return Rect(x, y, width, height);
}

Rect SafeAreaHelper::TransformToScreen(const engine::Camera* camera,
                                       const engine::SpriteRenderer* sprite, float d) {
    if (!camera || !sprite || !sprite->sprite || d == 0) {
        engine::LogError(
            "SafeAreaHelper::TransformToScreen(): no camera, no sprite or zero density");
        return Rect(0, 0, 0, 0);
    }
    const engine::Transform* t = sprite->transform();
    const Vector3 p = t->position();
    const Vector3 scale = t->lossyScale();
    const Rect texRect = sprite->sprite->rect;
    const float ppu = sprite->sprite->pixelsPerUnit;
    // Half the sprite's size in world units: 100 texture pixels at 100 per unit and a scale of 2
    // give 2 * 100 / 100 * 0.5 = 1.
    const float hx = scale.x * texRect.width / ppu * 0.5f;
    const float hy = scale.y * texRect.height / ppu * 0.5f;

    const Vector3 bl = camera->WorldToScreenPoint(Vector3(p.x - hx, p.y - hy, p.z));
    const Vector3 tl = camera->WorldToScreenPoint(Vector3(p.x - hx, p.y + hy, p.z));
    const Vector3 br = camera->WorldToScreenPoint(Vector3(p.x + hx, p.y - hy, p.z));
    const float sh = static_cast<float>(engine::Screen::height());
    return Rect(bl.x / d, (sh - tl.y) / d, (br.x - bl.x) / d, (tl.y - bl.y) / d);
}
