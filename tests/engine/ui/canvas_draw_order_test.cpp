/*
 * Checks the order in which CanvasDrawOrder collects canvases and which of them sort among the
 * renderers. The fixture installs three sorting layers, listed from back to front, on top of the
 * shared UI setup. One test compares the collected names; the other builds nested canvases and
 * compares each canvas's own answer with the flags in the collected list.
 */
#include "engine/ui/canvas_draw_order.h"

#include <gtest/gtest.h>

#include "engine/render/sorting_layers.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class CanvasDrawOrderTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SortingLayer::SetLayers({"Back", "Default", "Front"});
    }
    // The layers are set through static calls and outlive the fixture, so they are reloaded before
    // the base tears down.
    void TearDown() override {
        SortingLayer::Reload();
        UiTest::TearDown();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& g : CanvasDrawOrder::Collect())
            out.push_back(g.canvas->sceneObject()->name());
        return out;
    }
};

TEST_F(CanvasDrawOrderTest, CanvasesSortByLayerBeforeOrder) {
    MakeOverlayCanvas("DefaultHigh", 10)->sortingLayerName = "Default";
    // The layer outranks the number: -5 on Front still draws after 10 on Default.
    MakeOverlayCanvas("FrontLow", -5)->sortingLayerName = "Front";
    MakeOverlayCanvas("BackHigh", 100)->sortingLayerName = "Back";
    // No layer is set here, yet it must rank with Default, where 0 comes before 10.
    MakeOverlayCanvas("DefaultLow", 0);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"BackHigh", "DefaultLow", "DefaultHigh", "FrontLow"}));
}

TEST_F(CanvasDrawOrderTest,
       OnlyNestedOverridingCanvasesUnderACameraOrWorldCanvasSortAmongRenderers) {
    Canvas* overlay = MakeOverlayCanvas("Overlay");
    RectTransform* inOverlay = ui_test::MakeRect("InOverlay", overlay->sceneObject());
    auto* nestedInOverlay = inOverlay->sceneObject()->AddComponent<Canvas>();
    nestedInOverlay->overrideSorting = true;

    Canvas* world = MakeOverlayCanvas("World");
    world->renderMode = RenderMode::WorldSpace;
    RectTransform* inWorld = ui_test::MakeRect("InWorld", world->sceneObject());
    auto* nestedInWorld = inWorld->sceneObject()->AddComponent<Canvas>();
    EXPECT_FALSE(nestedInWorld->sortsAmongRenderers()) << "not overriding: drawn with its root";
    nestedInWorld->overrideSorting = true;

    EXPECT_FALSE(world->sortsAmongRenderers()) << "a root canvas draws after the renderers";
    EXPECT_FALSE(nestedInOverlay->sortsAmongRenderers()) << "overlays draw over every camera";
    EXPECT_TRUE(nestedInWorld->sortsAmongRenderers());
    int flagged = 0;
    for (const auto& g : CanvasDrawOrder::Collect()) flagged += g.sortsAmongRenderers ? 1 : 0;
    // Four canvases exist, but just the overriding one under the world canvas may carry the flag.
    EXPECT_EQ(flagged, 1);
}

}  // namespace
