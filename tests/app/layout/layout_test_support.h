// Shared setup of the screen-fitting tests: a test host at a chosen screen size and safe area,
// and builders for a root canvas with a fitter and for rectangles below it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/layout/canvas_in_safe_area.h"
#include "engine/core/scene_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_host.h"

namespace layout_test {

/// A host whose screen is `w` x `h` pixels with that safe area (none: the whole screen).
inline std::unique_ptr<testing_support::TestHost> HostAt(int w, int h,
                                                         std::optional<engine::Rect> safe = {}) {
    testing_support::TestHostOptions o;
    o.width = w;
    o.height = h;
    auto host = std::make_unique<testing_support::TestHost>(o);
    if (safe) engine::Screen::SetSafeArea(*safe);
    return host;
}

inline engine::RectTransform* MakeRect(const std::string& name, engine::SceneObject* parent) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->ReplaceTransform(std::make_unique<engine::RectTransform>());
    return static_cast<engine::RectTransform*>(o->transform());
}

/// A root overlay canvas as the scenes carry it (a scaler left at constant pixels, which the
/// fitter replaces) with a CanvasInSafeArea fitting a "Target" child.
struct FittedCanvas {
    engine::Canvas* canvas = nullptr;
    engine::CanvasScaler* scaler = nullptr;
    Vorlent::CanvasInSafeArea* fit = nullptr;
    engine::RectTransform* target = nullptr;

    explicit FittedCanvas(bool withTarget = true) {
        engine::RectTransform* root = MakeRect("Canvas", nullptr);
        canvas = root->sceneObject()->AddComponent<engine::Canvas>();
        scaler = root->sceneObject()->AddComponent<engine::CanvasScaler>();
        fit = root->sceneObject()->AddComponent<Vorlent::CanvasInSafeArea>();
        if (withTarget) {
            target = MakeRect("Target", root->sceneObject());
            target->anchorMin = {0, 0};
            target->anchorMax = {1, 1};
            target->sizeDelta = {0, 0};
            fit->targetArea = target;
        }
    }
    engine::Vector2 size() const { return canvas->rectTransform()->rect().size(); }
};

}  // namespace layout_test
