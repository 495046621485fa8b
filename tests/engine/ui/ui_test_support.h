// Shared setup of the UI tests: a test host with the UI kinds registered, and helpers that
// build rect objects, overlay canvases and taps in screen pixels from the bottom-left.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/render_assets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"
#include "tests/support/test_host.h"

namespace ui_test {

struct RectSpec {
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 pivot{0.5f, 0.5f};
    engine::Vector2 anchoredPosition{0, 0};
    engine::Vector2 sizeDelta{100, 100};
};

/// A new object with a rect transform set up from `shape`.
inline engine::RectTransform* MakeRect(const std::string& name, engine::SceneObject* parent,
                                       const RectSpec& shape = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->ReplaceTransform(std::make_unique<engine::RectTransform>());
    auto* rt = static_cast<engine::RectTransform*>(o->transform());
    rt->anchorMin = shape.anchorMin;
    rt->anchorMax = shape.anchorMax;
    rt->pivot = shape.pivot;
    rt->anchoredPosition = shape.anchoredPosition;
    rt->sizeDelta = shape.sizeDelta;
    return rt;
}

/// Stretches a rect over its whole parent.
inline RectSpec Fill() {
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterUiTypes();
        engine::RegisterRenderAssetLoaders();
        host = std::make_unique<testing_support::TestHost>(options());
    }
    void TearDown() override { host.reset(); }
    virtual testing_support::TestHostOptions options() { return {}; }

    /// A root overlay canvas object (720 x 1280 pixels).
    engine::Canvas* MakeOverlayCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        engine::RectTransform* rt = MakeRect(name, nullptr);
        auto* c = rt->sceneObject()->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        c->UpdateRootRect();
        return c;
    }
    engine::EventSystem* MakeEventSystem(const std::string& name = "EventSystem") {
        return engine::SceneObject::Create(name)->AddComponent<engine::EventSystem>();
    }
    /// A touch that begins in the next frame and ends in the one after; runs both frames.
    void Tap(engine::Vector2 p) {
        engine::Input::QueueTouch(0, engine::TouchPhase::Began, p);
        engine::Input::QueueTouch(0, engine::TouchPhase::Ended, p);
        host->Step(2);
    }

    std::unique_ptr<testing_support::TestHost> host;
};

}  // namespace ui_test
