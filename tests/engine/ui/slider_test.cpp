/*
 * Drives one slider through its setters and through queued touches, and checks its value, the
 * events it raises and the anchors of its fill and handle. A touch takes effect only when the host
 * steps, so the pointer tests queue one phase, step, and then read the value. The track runs from
 * x = 100 to 500 on screen, so a press at x maps to (x - 100) / 400 of the range, which is 0 to 1
 * unless a test changes it.
 */
#include "engine/ui/slider.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

class SliderTest : public ui_test::UiTest {
protected:
    // Both areas stretch over the whole slider, so an anchor fraction on the fill or handle is a
    // fraction of the 400-pixel track. The listener is added last and records each notified value
    // in order.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeOverlayCanvas();
        MakeEventSystem();
        // A 400 x 40 slider at (100, 100) with a fill area and a handle area spanning it.
        RectTransform* rt = MakeRect("Slider", canvas->sceneObject(),
                                     {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 40}});
        rt->sceneObject()->AddComponent<Image>();
        slider = rt->sceneObject()->AddComponent<Slider>();
        RectTransform* fillArea = MakeRect("Fill Area", rt->sceneObject(), ui_test::Fill());
        fill = MakeRect("Fill", fillArea->sceneObject(), ui_test::Fill());
        RectTransform* handleArea =
            MakeRect("Handle Slide Area", rt->sceneObject(), ui_test::Fill());
        // Equal x anchors keep the handle 20 wide wherever they move; the y anchors stretch it
        // over the area's height.
        handle = MakeRect("Handle", handleArea->sceneObject(),
                          {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0}});
        handle->sceneObject()->AddComponent<Image>();
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
    }
    Canvas* canvas = nullptr;
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> values;
};

TEST_F(SliderTest, ValuesClampAndWholeNumbersRoundHalfToEven) {
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    const struct {
        // Ties go to the even neighbour: 2.5 and 0.5 round down to 2 and 0, while 3.5 rounds up to
        // 4. Values outside 0 to 10 end at the nearer limit.
        float in, out;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {1000, 10}, {-3, 0}, {7.4f, 7}, {7.6f, 8}, {0.5f, 0}};
    for (const auto& c : cases) {
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->value(), c.out) << "set " << c.in;
    }
    slider->SetWholeNumbers(false);
    slider->SetValue(2.25f);
    EXPECT_FLOAT_EQ(slider->value(), 2.25f);
}

TEST_F(SliderTest, ChangesRaiseTheEventOnceAndRangeChangesReclamp) {
    slider->SetMaxValue(10);
    slider->SetValue(8);
    slider->SetValue(8);
    EXPECT_EQ(values, std::vector<float>{8}) << "setting the same value again raises nothing";
    slider->SetMaxValue(5);
    EXPECT_FLOAT_EQ(slider->value(), 5);
    // The minimum now lies above the maximum of 5, and the value takes the minimum. Both range
    // changes moved the value and so raised events, giving 5 and 6 in the list; the silent 6.5
    // adds nothing.
    slider->SetMinValue(6);
    EXPECT_FLOAT_EQ(slider->value(), 6) << "the value follows a raised minimum";
    slider->SetValueWithoutNotify(6.5f);
    EXPECT_EQ(values, (std::vector<float>{8, 5, 6}));
}

TEST_F(SliderTest, FillAndHandleFollowTheValueThroughTheirAnchors) {
    slider->SetMaxValue(4);
    slider->SetValue(1);
    // Value 1 in a range of 0 to 4 is 0.25, so the fill spans 0 to 0.25 and both handle anchors
    // sit there. Right to left measures from the other end, so the fill spans 1 - 0.25 = 0.75 to
    // 1.
    EXPECT_EQ(fill->anchorMax, Vector2(0.25f, 1));
    EXPECT_EQ(fill->anchorMin, Vector2(0, 0));
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMax.x, 0.25f);
    Vector3 c[4];
    handle->GetWorldCorners(c);
    // 100 + 0.25 * 400 = 200.
    EXPECT_NEAR((c[0].x + c[2].x) / 2, 200, 1e-3f) << "a quarter of the way along in screen pixels";
    slider->SetDirection(Slider::Direction::RightToLeft);
    EXPECT_EQ(fill->anchorMin, Vector2(0.75f, 0));
    EXPECT_EQ(fill->anchorMax, Vector2(1, 1));
}

TEST_F(SliderTest, PressingAndDraggingSetTheValueFromThePointer) {
    host->Step();
    Input::QueueTouch(0, TouchPhase::Began, {300, 120});
    host->Step();
    EXPECT_NEAR(slider->value(), 0.5f, 1e-4f) << "a press on the track jumps there";
    Input::QueueTouch(0, TouchPhase::Moved, {400, 120});
    host->Step();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    // Far outside the slider on both axes: the drag stays with the slider that was pressed, and
    // only x counts.
    Input::QueueTouch(0, TouchPhase::Moved, {900, 500});
    host->Step();
    EXPECT_FLOAT_EQ(slider->value(), 1) << "dragging past the end clamps";
    // Ends this press so that the next touch starts a new one, with its own grab point.
    Input::QueueTouch(0, TouchPhase::Ended, {900, 500});
    host->Step();
    // Grabbing the handle off-centre keeps the grab point: no jump.
    Input::QueueTouch(0, TouchPhase::Began, {495, 120});
    host->Step();
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // At value 1 the handle is centred on x = 500, so the press at 495 took it 5 pixels left of
    // centre. Keeping that offset puts the centre at 295 + 5 = 300, which is (300 - 100) / 400 =
    // 0.5.
    Input::QueueTouch(0, TouchPhase::Moved, {295, 120});
    host->Step();
    EXPECT_NEAR(slider->value(), 0.5f, 1e-4f);
    Input::QueueTouch(0, TouchPhase::Ended, {295, 120});
    host->Step();
}

/// Records the press camera each drag event carries.
class DragCameraRecorder : public Behaviour, public IDragHandler {
public:
    // Plain pointers that may outlive their cameras, so they may be compared but not dereferenced.
    std::vector<Camera*> cameras;
    void OnDrag(PointerEventData& e) override { cameras.push_back(e.pressEventCamera()); }
};

TEST_F(SliderTest, CameraDestroyedDuringSliderDrag) {
    SceneObject* cameraObject = SceneObject::Create("UI Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    // Sits on the slider's own object, so it receives the same drag events as the slider.
    auto* recorder = slider->sceneObject()->AddComponent<DragCameraRecorder>();
    host->Step();
    Input::QueueTouch(0, TouchPhase::Began, {300, 120});
    host->Step();
    EXPECT_NEAR(slider->value(), 0.5f, 1e-3f) << "the press maps through the camera";
    Input::QueueTouch(0, TouchPhase::Moved, {350, 120});
    host->Step();
    ASSERT_EQ(recorder->cameras, std::vector<Camera*>{camera});

    // Destroyed in the middle of the drag, with the finger still down and the canvas's worldCamera
    // not cleared by the test. The next move therefore continues a press that began through a
    // camera that is gone.
    DestroyImmediate(cameraObject);
    Input::QueueTouch(0, TouchPhase::Moved, {400, 120});
    host->Step();
    // Asserted before the second entry is read; it also shows that the drag still reaches its
    // handlers after the camera has gone.
    ASSERT_EQ(recorder->cameras.size(), 2u);
    EXPECT_EQ(recorder->cameras[1], nullptr) << "the drag no longer names the destroyed camera";
    EXPECT_NEAR(slider->value(), 0.75f, 1e-3f)
        << "the canvas lays out as an overlay now, and the drag maps the same way";
    Input::QueueTouch(0, TouchPhase::Ended, {400, 120});
    host->Step();
}

}  // namespace
