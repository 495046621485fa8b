/*
 * Fits an orthographic camera to the screen in three steps: margins in pixels, then the share of
 * the screen's height that the design area can take, then the camera size from that share.
 * GetSafeRectOffset supplies the margins, and GetSafeScale and GetAspectSpaceSize build on them.
 * With device insets the path loops back once: AddDeviceSafeArea measures the free bars through
 * GetOutRect, which asks for the margins again without insets. Margins and bars are worked out
 * anew on each call from the current screen size.
 */
#include "app/layout/orthographic_sizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

namespace Vorlent {

namespace {
using Anchor = SafeAreaHelper::Anchor;

// Floats, so that the aspect ratios below are not cut to whole numbers by integer division.
float ScreenW() {
    return static_cast<float>(engine::Screen::width());
}
float ScreenH() {
    return static_cast<float>(engine::Screen::height());
}
}  // namespace

void OrthographicSizer::Start() {
    Setting();
    fit_.Done();
}

void OrthographicSizer::LateUpdate() {
    FitIfDue();
}

// Shared by LateUpdate and by components that need the camera's size early: whichever call comes
// first does the fit, and the later one finds it done.
void OrthographicSizer::FitIfDue() {
    if (!fit_.Due()) return;
    Setting();
    fit_.Done();
}

void OrthographicSizer::Setting() {
    // The whole view must be taller than the design area by 1 / scale. With a design height of 10
    // and a scale of 0.8 the view is 12.5 units high, so the size, which is half of that, becomes
    // 6.25.
    if (auto* camera = GetComponent<engine::Camera>())
        camera->orthographicSize = (orthographicSizeX2 / GetSafeScale(true)) * 0.5f;
}

OrthographicSizer::RectFloatOffset OrthographicSizer::GetSafeRectOffset(
    bool useSafe, bool useDeviceSafe, bool addDeviceSafeArea) const {
    const int swi = engine::Screen::width(), shi = engine::Screen::height();
    const float sw = ScreenW(), sh = ScreenH();
    const float rx = canvasResolution.x, ry = canvasResolution.y;
    const float ar = rx / ry, sr = sw / sh;
    // The reference size stretched to the screen's aspect.
    const float k = ar / sr;
    // On a screen narrower than the design the width stays and the height grows; otherwise the
    // height stays and the width grows. For 720x1280 on a 1080x2400 screen k is 1.25 and the size
    // becomes 720x1600, so a top margin of 160 gives 160 * 2400 / 1600 = 240 pixels.
    const float ex = sr < ar ? rx : rx / k;
    const float ey = sr < ar ? ry * k : ry;
    RectFloatOffset r;
    if (useSafe && safeRect) {
        r.left += static_cast<float>(safeRect->left * swi) / ex;
        r.right += static_cast<float>(safeRect->right * swi) / ex;
        r.top += static_cast<float>(safeRect->top * shi) / ey;
        r.bottom += static_cast<float>(safeRect->bottom * shi) / ey;
    }
    if (useDeviceSafe && deviceSafeRect) {
        r.left += static_cast<float>(deviceSafeRect->left);
        r.right += static_cast<float>(deviceSafeRect->right);
        r.top += static_cast<float>(deviceSafeRect->top);
        r.bottom += static_cast<float>(deviceSafeRect->bottom);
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

OrthographicSizer::RectFloatOffset OrthographicSizer::AddDeviceSafeArea() const {
    const float sw = ScreenW(), sh = ScreenH();
    const engine::Rect safe = engine::Screen::safeArea();
    // The safe area's y counts from the bottom of the screen, so the top inset is what remains
    // above y + height.
    RectFloatOffset r(std::trunc(safe.x), std::trunc(sw - (safe.x + safe.width)),
                      std::trunc(sh - (safe.y + safe.height)), std::trunc(safe.y));
    // The aspect fit leaves these gaps free anyway: only what reaches past them counts.
    auto bar = [this](Anchor edge) {
        engine::Vector3 position, sizeDelta;
        // The last argument has to stay false: with true, GetOutRect would ask for the insets
        // again and the calls would never end.
        GetOutRect(position, sizeDelta, edge, true, true, true, *this, false);
        return sizeDelta;
    };
    // With a free bar of 240 pixels at the top, an inset of 300 adds 60 and one of 100 adds
    // nothing.
    r.left = std::max(0.0f, r.left - bar(Anchor::Left).x);
    r.right = std::max(0.0f, r.right - bar(Anchor::Right).x);
    r.top = std::max(0.0f, r.top - bar(Anchor::Top).y);
    r.bottom = std::max(0.0f, r.bottom - bar(Anchor::Bottom).y);
    return r;
}

float OrthographicSizer::GetSafeScale(bool addDeviceSafeArea) const {
    const RectFloatOffset o = GetSafeRectOffset(true, true, addDeviceSafeArea);
    const float sw = ScreenW(), sh = ScreenH();
    const float ar = canvasResolution.x / canvasResolution.y, sr = sw / sh;
    // The first term is the height share when the width is the limit, the second when the height
    // is; the smaller one fits both ways. A 720x1280 design on 1080x2400 without margins gives 0.8
    // and 1, hence 0.8. The margins must leave part of the screen free, because Setting divides by
    // this result.
    return std::min((sr / ar) * (sw - o.Horizontal()) / sw, (sh - o.Vertical()) / sh);
}

engine::Vector2 OrthographicSizer::GetAspectSpaceSize(bool addDeviceSafeArea) const {
    const float s = GetSafeScale(addDeviceSafeArea);
    const float sw = ScreenW(), sh = ScreenH();
    const float ar = canvasResolution.x / canvasResolution.y;
    // At scale 0.8 on 1080x2400 a 720x1280 design covers 1080x1920, which leaves 0 beside it and
    // 480 above plus below.
    return {sw - s * sh * ar, sh - s * sh};
}

void OrthographicSizer::GetOutRect(engine::Vector3& position, engine::Vector3& sizeDelta,
                                   Anchor targetAnchor, bool targetUseSafe,
                                   bool targetUseDeviceSafe, bool targetInSafeRect,
                                   const OrthographicSizer& sizer, bool addDeviceSafeArea) {
    const float sw = ScreenW(), sh = ScreenH();
    const RectFloatOffset p = sizer.GetSafeRectOffset(true, true, addDeviceSafeArea);
    // Unlike p, q leaves out the canvas-unit margins: it is the device strip lying directly at the
    // screen edge.
    const RectFloatOffset q = sizer.GetSafeRectOffset(false, true, addDeviceSafeArea);
    const float h = p.Horizontal(), v = p.Vertical();
    // Each pair comes to half the difference of two opposite margins, with 0 on the smaller side,
    // so dx and dy tell how far the area's centre moves. Top 240 and bottom 0 give o2t 120, o2b 0
    // and dy 120.
    const float o2l = std::max(0.0f, p.left + h * -0.5f), o2r = std::max(0.0f, p.right + h * -0.5f);
    const float o2t = std::max(0.0f, p.top + v * -0.5f), o2b = std::max(0.0f, p.bottom + v * -0.5f);
    const float dx = o2l - o2r, dy = o2t - o2b;
    const engine::Vector2 a = sizer.GetAspectSpaceSize(addDeviceSafeArea);

    const bool vertical = targetAnchor == Anchor::Left || targetAnchor == Anchor::Right;
    const bool horizontal = targetAnchor == Anchor::Top || targetAnchor == Anchor::Bottom;
    if (horizontal) {
        sizeDelta.x = sw;
        sizeDelta.y = 0;
    } else if (vertical) {
        sizeDelta.x = 0;
        sizeDelta.y = sh;
    }
    position.x = 0;
    position.y = 0;
    // For an anchor that is none of the four edges the caller's sizeDelta stays as it was, while x
    // and y of the position are already zeroed.
    if (!vertical && !horizontal) return;

    // Half of the leftover goes to either side, then the shift moves pixels from one bar to the
    // other. A leftover of 480 with dy 120 makes the top bar 360 and the bottom bar 120.
    const float gL = dx + a.x * 0.5f, gR = a.x * 0.5f - dx;
    const float gT = dy + a.y * 0.5f, gB = a.y * 0.5f - dy;
    // w: the bar's thickness and c: its centre, along the axis across its edge.
    float& w = vertical ? sizeDelta.x : sizeDelta.y;
    float& c = vertical ? position.x : position.y;
    // With both flags the bar runs from the screen edge to the design area; with neither it keeps
    // thickness 0. The safe flag alone starts the bar inside the device strip and the device flag
    // alone gives that strip, so the two bars meet without overlapping.
    if (targetUseSafe && targetUseDeviceSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                w = gL;
                c = -sw * 0.5f + w * 0.5f;
                break;
            case Anchor::Right:
                w = gR;
                c = sw * 0.5f - w * 0.5f;
                break;
            case Anchor::Top:
                w = gT;
                c = sh * 0.5f - w * 0.5f;
                break;
            case Anchor::Bottom:
                w = gB;
                c = -sh * 0.5f + w * 0.5f;
                break;
        }
    } else if (targetUseSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                w = gL - q.left;
                c = -sw * 0.5f + w * 0.5f + q.left;
                break;
            case Anchor::Right:
                w = gR - q.right;
                c = sw * 0.5f - w * 0.5f - q.right;
                break;
            case Anchor::Top:
                w = gT - q.top;
                c = sh * 0.5f - w * 0.5f - q.top;
                break;
            case Anchor::Bottom:
                w = gB - q.bottom;
                c = -sh * 0.5f + w * 0.5f + q.bottom;
                break;
        }
        if (targetInSafeRect) {
            // Clear of the device strips at both ends too.
            if (vertical) {
                // Strips of 100 at the top and 40 at the bottom shorten a 2400 pixel bar to 2260
                // and move its centre down by 30.
                sizeDelta.y = sizeDelta.y - (q.top + q.bottom);
                position.y = position.y + (q.top - q.bottom) * -0.5f;
            } else {
                sizeDelta.x = sizeDelta.x - (q.left + q.right);
                position.x = position.x + (q.left - q.right) * 0.5f;
            }
        }
    } else if (targetUseDeviceSafe) {
        switch (targetAnchor) {
            case Anchor::Left:
                w = q.left;
                c = -sw * 0.5f + q.left * 0.5f;
                break;
            case Anchor::Right:
                w = q.right;
                c = sw * 0.5f - q.right * 0.5f;
                break;
            case Anchor::Top:
                w = q.top;
                c = sh * 0.5f - q.top * 0.5f;
                break;
            case Anchor::Bottom:
                w = q.bottom;
                c = -sh * 0.5f + q.bottom * 0.5f;
                break;
        }
    }
}

void RegisterOrthographicSizerTypes(engine::TypeRegistry& registry) {
    registry.Component<OrthographicSizer>("OrthographicSizer")
        .Field("orthographicSizeX2", &OrthographicSizer::orthographicSizeX2)
        .Field("canvasResolution", &OrthographicSizer::canvasResolution)
        .Field("safeRect", &OrthographicSizer::safeRect)
        .Field("deviceSafeRect", &OrthographicSizer::deviceSafeRect);
}

}  // namespace Vorlent
