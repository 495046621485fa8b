/*
 * Turns fixed margins, pixel margins and the device's safe area into one shift and one uniform
 * scale for the target rectangle, and into the leftover rectangle at each canvas edge. FitIfDue
 * runs Setting, which first configures the scaler and re-measures the root canvas, because the
 * margin methods read its current size. GetSafeRectOffset sums the margins; from that sum
 * GetSafeRectOffset2 derives the shift and GetSafeScale the scale. GetOutRect rebuilds the fitted
 * area from the same two results.
 */
#include "app/layout/canvas_in_safe_area.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace Vorlent {

namespace {
using Anchor = SafeAreaHelper::Anchor;

float Trunc(float v) {
    return std::trunc(v);
}

float ScreenW() {
    return static_cast<float>(engine::Screen::width());
}
float ScreenH() {
    return static_cast<float>(engine::Screen::height());
}

// A missing rectangle measures as the whole screen in pixels, so for CanvasSize the
// pixel-to-canvas factors become 1 and pixel margins pass through unscaled.
engine::Vector2 SizeOf(const engine::RectTransform* rt) {
    return rt ? rt->rect().size() : engine::Vector2{ScreenW(), ScreenH()};
}
}  // namespace

engine::Canvas* CanvasInSafeArea::FindCanvas() const {
    return GetComponentInParent<engine::Canvas>();
}

engine::Vector2 CanvasInSafeArea::CanvasSize() const {
    const engine::Canvas* canvas = FindCanvas();
    return SizeOf(canvas ? canvas->rectTransform()
                         : dynamic_cast<const engine::RectTransform*>(transform()));
}

engine::Vector2 CanvasInSafeArea::OwnSize() const {
    return SizeOf(dynamic_cast<const engine::RectTransform*>(transform()));
}

void CanvasInSafeArea::FitIfDue() {
    if (!fit_.Due()) return;
    Setting();
    // Recorded even when Setting found no target, so a target assigned later is fitted only after
    // the next refit request.
    fit_.Done();
}

void CanvasInSafeArea::Setting() {
    engine::Canvas* canvas = FindCanvas();
    auto* scaler = GetComponentInParent<engine::CanvasScaler>();
    if (!scaler && canvas && canvas->sceneObject()) {
        engine::LogWarning("CanvasInSafeArea::Setting(): the canvas of '" + sceneObject()->name() +
                           "' has no CanvasScaler; one is added");
        scaler = canvas->sceneObject()->AddComponent<engine::CanvasScaler>();
    }
    if (scaler) {
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = referenceResolution;
        // Expand lets the canvas grow past the reference on one axis but not shrink below it: a
        // 1080 x 2400 screen with a 720 x 1280 reference gives 720 x 1600.
        scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    }
    // The offsets below read the canvas's size: it must already measure what these settings
    // give for the current screen, whichever of the canvas and this component ran first.
    if (canvas) canvas->rootCanvas()->UpdateRootRect();

    const RectFloatOffset o2 = GetSafeRectOffset2(true, true, true);
    const float s = GetSafeScale(true);
    engine::RectTransform* target = targetArea.Get();
    if (!target) return;
    // Y points up, so a larger top margin moves the area down. On a 720 x 1280 canvas with the
    // default reference and a top margin of 60, the shift is -30 and the scale 1220 / 1280 =
    // 0.953125: the area spans 580 down to -640, leaving exactly 60 at the top.
    target->SetAnchoredPosition3D({o2.left - o2.right, -(o2.top - o2.bottom), 0});
    target->sizeDelta = referenceResolution;
    target->pivot = {0.5f, 0.5f};
    target->anchorMin = target->pivot;
    target->anchorMax = target->pivot;
    target->SetLocalScale({s, s, 1});
}

CanvasInSafeArea::RectFloatOffset CanvasInSafeArea::GetSafeRectOffset(
    bool useSafe, bool useDeviceSafe, bool addDeviceSafeArea) const {
    RectFloatOffset r;
    if (useSafe) {
        r.left += static_cast<float>(safeRect.left);
        r.right += static_cast<float>(safeRect.right);
        r.top += static_cast<float>(safeRect.top);
        r.bottom += static_cast<float>(safeRect.bottom);
    }
    if (useDeviceSafe) {
        const engine::Vector2 size = CanvasSize();
        const float kx = size.x / ScreenW(), ky = size.y / ScreenH();
        r.left += Trunc(kx * static_cast<float>(deviceSafeRect.left));
        r.right += Trunc(kx * static_cast<float>(deviceSafeRect.right));
        r.top += Trunc(ky * static_cast<float>(deviceSafeRect.top));
        r.bottom += Trunc(ky * static_cast<float>(deviceSafeRect.bottom));
    }
    if (addDeviceSafeArea) {
        const RectFloatOffset d = AddDeviceSafeArea();
        r.left += d.left;
        r.right += d.right;
        r.top += d.top;
        r.bottom += d.bottom;
    }
    return r;
}

CanvasInSafeArea::RectFloatOffset CanvasInSafeArea::AddDeviceSafeArea() const {
    const engine::Vector2 size = CanvasSize();
    const float sw = ScreenW(), sh = ScreenH();
    // The rectangle is measured from the screen's bottom-left corner, so its y is the bottom inset
    // and the top inset is what remains above it.
    const engine::Rect safe = engine::Screen::safeArea();
    const float kx = size.x / sw, ky = size.y / sh;
    RectFloatOffset r(Trunc(kx * safe.x), Trunc(kx * (sw - (safe.x + safe.width))),
                      Trunc(ky * (sh - (safe.y + safe.height))), Trunc(ky * safe.y));
    // The aspect fit leaves these gaps free anyway: only what reaches past them counts.
    auto bar = [this](Anchor edge) {
        engine::Vector2 position, sizeDelta;
        // The last argument must stay false: with true, GetOutRect would ask for margins that
        // include the device area and come back here without end. The gaps measured are thus those
        // left by the aspect fit and the fixed margins.
        GetOutRect(position, sizeDelta, edge, true, true, true, *this, false);
        return sizeDelta;
    };
    // An inset of 60 units against a gap of 160 adds nothing, while against a gap of 20 it adds
    // 40.
    r.left = std::max(0.0f, r.left - bar(Anchor::Left).x);
    r.right = std::max(0.0f, r.right - bar(Anchor::Right).x);
    r.top = std::max(0.0f, r.top - bar(Anchor::Top).y);
    r.bottom = std::max(0.0f, r.bottom - bar(Anchor::Bottom).y);
    return r;
}

CanvasInSafeArea::RectFloatOffset CanvasInSafeArea::GetSafeRectOffset2(
    bool useSafe, bool useDeviceSafe, bool addDeviceSafeArea) const {
    const RectFloatOffset o = GetSafeRectOffset(useSafe, useDeviceSafe, addDeviceSafeArea);
    const float h = o.Horizontal(), v = o.Vertical();
    // With left 40 and right 10, h is 50, giving 40 - 25 = 15 on the left and 0 on the right,
    // where -15 is clamped. At most one side per axis is above zero, so left minus right is the
    // signed shift of the centre.
    return RectFloatOffset(std::max(0.0f, o.left + h * -0.5f), std::max(0.0f, o.right + h * -0.5f),
                           std::max(0.0f, o.top + v * -0.5f), std::max(0.0f, o.bottom + v * -0.5f));
}

float CanvasInSafeArea::GetSafeScale(bool addDeviceSafeArea) const {
    const RectFloatOffset o = GetSafeRectOffset(true, true, addDeviceSafeArea);
    const engine::Vector2 size = CanvasSize();
    // The tighter axis decides and 1 caps it, so spare room widens the gaps, not the area. Both
    // reference sides must be above zero.
    return std::min(1.0f, std::min((size.x - o.Horizontal()) / referenceResolution.x,
                                   (size.y - o.Vertical()) / referenceResolution.y));
}

void CanvasInSafeArea::GetOutRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                                  Anchor targetAnchor, bool targetUseSafe, bool targetUseDeviceSafe,
                                  bool targetInSafeRect, const CanvasInSafeArea& safeArea,
                                  bool addDeviceSafeArea) {
    // Gaps are measured on the component's own rectangle, while shift and scale come from the
    // canvas's; the two agree when the component sits on the canvas object, where CanvasMaskBar
    // looks for it.
    const engine::Vector2 own = safeArea.OwnSize();
    const float w = own.x, h = own.y;
    const RectFloatOffset o2 = safeArea.GetSafeRectOffset2(true, true, addDeviceSafeArea);
    const float dx = o2.left - o2.right;
    const float dy = o2.top - o2.bottom;
    const float s = safeArea.GetSafeScale(addDeviceSafeArea);
    // Leaves out safeRect: the strip consists of the pixel margins and the device's excess.
    const RectFloatOffset p = safeArea.GetSafeRectOffset(false, true, addDeviceSafeArea);
    position = {0, 0};
    sizeDelta = {0, 0};
    const float rx = safeArea.referenceResolution.x, ry = safeArea.referenceResolution.y;
    // Each gap is half the rectangle, plus or minus the shift, less half the scaled area. With h
    // 1280, dy 30, ry 1280 and s 0.953125, gT is 30 + 640 - 610 = 60 and gB is 640 - 30 - 610 = 0.
    const float gL = (dx + w * 0.5f) - s * rx * 0.5f;
    const float gR = (w * 0.5f - dx) - s * rx * 0.5f;
    const float gT = (dy + h * 0.5f) - s * ry * 0.5f;
    const float gB = (h * 0.5f - dy) - s * ry * 0.5f;

    const bool vertical = targetAnchor == Anchor::Left || targetAnchor == Anchor::Right;
    const bool horizontal = targetAnchor == Anchor::Top || targetAnchor == Anchor::Bottom;
    if (!vertical && !horizontal) return;

    // With both flags the bar starts at the edge itself, so position stays zero and
    // targetInSafeRect has no effect. With neither flag both outputs stay zero.
    if (targetUseSafe && targetUseDeviceSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                sizeDelta = {gL, h};
                break;
            case Anchor::Right:
                sizeDelta = {gR, h};
                break;
            case Anchor::Top:
                sizeDelta = {w, gT};
                break;
            case Anchor::Bottom:
                sizeDelta = {w, gB};
                break;
        }
    } else if (targetUseSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                sizeDelta.x = gL - p.left;
                // The bar starts where the strip ends; the right and top offsets are negative
                // because inward runs against the axis there.
                position.x = p.left;
                break;
            case Anchor::Right:
                sizeDelta.x = gR - p.right;
                position.x = -p.right;
                break;
            case Anchor::Top:
                sizeDelta.y = gT - p.top;
                position.y = -p.top;
                break;
            case Anchor::Bottom:
                sizeDelta.y = gB - p.bottom;
                position.y = p.bottom;
                break;
        }
        // The length along the edge, clear of the device strips at both ends if asked.
        if (vertical) {
            sizeDelta.y = h;
            if (targetInSafeRect) {
                sizeDelta.y = h - (p.top + p.bottom);
                position.y = p.bottom;
            }
        } else {
            sizeDelta.x = w;
            if (targetInSafeRect) {
                sizeDelta.x = w - (p.left + p.right);
                position.x = p.left;
            }
        }
    } else if (targetUseDeviceSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                sizeDelta = {p.left, h};
                break;
            case Anchor::Right:
                sizeDelta = {p.right, h};
                break;
            case Anchor::Top:
                sizeDelta = {w, p.top};
                break;
            case Anchor::Bottom:
                sizeDelta = {w, p.bottom};
                break;
        }
    }
}

void RegisterCanvasInSafeAreaTypes(engine::TypeRegistry& registry) {
    registry.Component<CanvasInSafeArea>("CanvasInSafeArea")
        .Field("targetArea", &CanvasInSafeArea::targetArea)
        .Field("referenceResolution", &CanvasInSafeArea::referenceResolution)
        .Field("safeRect", &CanvasInSafeArea::safeRect)
        .Field("deviceSafeRect", &CanvasInSafeArea::deviceSafeRect);
}

}  // namespace Vorlent
