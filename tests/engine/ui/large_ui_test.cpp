// Deep trees and huge texts cost what they show: building the UI and finding what a finger
// touches visit each object of a chain once, and a label's mesh stays bounded however long
// its text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

// A rect transform that counts how often its local position is worked out: every world
// matrix of it or of anything below it needs one, so the count is the number of visits.
class CountingRect : public RectTransform {
public:
    static inline int reads = 0;
    Vector3 localPosition() const override {
        ++reads;
        return RectTransform::localPosition();
    }
};

class LargeUiTest : public ui_test::UiTest {
protected:
    /// A chain of `depth` nested images under an overlay canvas, each 1 px right of and 1 px
    /// above its parent and large enough to cover the screen's centre.
    std::vector<Image*> Chain(int depth) {
        MakeOverlayCanvas();
        SceneObject* parent = SceneObject::Find("Canvas");
        std::vector<Image*> images;
        for (int i = 0; i < depth; ++i) {
            SceneObject* o = SceneObject::Create("Link", parent);
            o->ReplaceTransform(std::make_unique<CountingRect>());
            auto* rt = static_cast<RectTransform*>(o->transform());
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->anchoredPosition = {1, 1};
            rt->sizeDelta = {600, 600};
            images.push_back(o->AddComponent<Image>());
            parent = o;
        }
        return images;
    }
};

constexpr int kDepth = 300;

TEST_F(LargeUiTest, BuildingTheUiVisitsEachObjectOfADeepChainOnce) {
    const std::vector<Image*> chain = Chain(kDepth);
    CountingRect::reads = 0;
    UiRenderer::Instance().BuildDrawLists();
    // Worked out from the top for every image, it would be depth * (depth + 1) / 2 = 45150.
    EXPECT_LE(CountingRect::reads, 2 * kDepth);
    EXPECT_EQ(UiRenderer::Instance().vertexCount(), 4 * kDepth);

    // What was reused is what a fresh walk gives: the deepest image sits depth px off the
    // centre of the screen.
    Vector3 corners[4];
    chain.back()->rectTransform()->GetWorldCorners(corners);
    EXPECT_FLOAT_EQ((corners[0].x + corners[2].x) / 2, 360.0f + kDepth);
    EXPECT_FLOAT_EQ((corners[0].y + corners[2].y) / 2, 640.0f + kDepth);
    UiRenderer::Instance().Reset();
}

TEST_F(LargeUiTest, FindingWhatAFingerTouchesVisitsEachObjectOnce) {
    Chain(kDepth);
    MakeEventSystem();
    CountingRect::reads = 0;
    const auto hits = EventSystem::current()->RaycastAll({360 + kDepth, 640 + kDepth});
    // A few reads an image (its matrix once, its position for each test of the point), not
    // one for every object above it.
    EXPECT_LE(CountingRect::reads, 4 * kDepth);
    ASSERT_EQ(hits.size(), static_cast<size_t>(kDepth)) << "every image covers the point";
    EXPECT_EQ(hits.front().gameObject->GetChild(0), nullptr) << "the deepest is on top";
}

TEST_F(LargeUiTest, AHugeLabelIsLaidOutOnceWithABoundedMesh) {
    MakeOverlayCanvas();
    RectTransform* rt = ui_test::MakeRect("Label", SceneObject::Find("Canvas"), ui_test::Fill());
    auto* text = rt->sceneObject()->AddComponent<Text>();
    text->horizontalOverflow = HorizontalOverflow::Overflow;
    text->verticalOverflow = VerticalOverflow::Overflow;
    std::string huge(4 << 20, 'a');
    for (size_t i = 80; i < huge.size(); i += 81) huge[i] = '\n';
    text->SetText(huge);
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) UiRenderer::Instance().BuildDrawLists();
    EXPECT_EQ(log.Count("TextLayout::Layout(): a text of 4194304 bytes is cut"), 1)
        << "laid out once, not each frame";
    EXPECT_LE(UiRenderer::Instance().vertexCount(),
              4 * static_cast<int>(TextLayout::kMaxCharacters));
    EXPECT_GT(UiRenderer::Instance().vertexCount(), 0);

    // A change past the cut shows nothing new: it is not laid out again.
    huge.back() = 'b';
    text->SetText(huge);
    UiRenderer::Instance().BuildDrawLists();
    EXPECT_EQ(log.Count("is cut"), 1);
    UiRenderer::Instance().Reset();
}

}  // namespace
