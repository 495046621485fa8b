/*
 * Checks a component that colours a label according to whether a toggle is on. The fixture makes a
 * canvas and a toggle group; MakeSegment adds a toggle to that group with a Text label that
 * follows it, and records the label in labels. Tests change the toggles in several ways, step a
 * frame and compare the label colours. They also cover colours written by other code and a missing
 * graphic or toggle.
 */
#include "app/ui/toggle_state_color.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

// The two colours differ in red, green and blue, so a label in the wrong state cannot pass as the
// right one.
const Color kOn(1, 1, 1, 1);
const Color kOff(0.42f, 0.455f, 0.52f, 1);

class ToggleStateColorTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeOverlayCanvas();
        group = SceneObject::Create("Group", canvas->sceneObject())->AddComponent<ToggleGroup>();
    }
    /// A toggle of the group with a label coloured after it.
    Toggle* MakeSegment(const std::string& name, bool on) {
        SceneObject* o = ui_test::MakeRect(name, canvas->sceneObject())->sceneObject();
        auto* t = o->AddComponent<Toggle>();
        t->SetIsOnWithoutNotify(on);
        t->SetGroup(group);
        SceneObject* label = ui_test::MakeRect("Label", o)->sceneObject();
        // The label stays inactive until its toggle and colours are set, because the component
        // colours it as soon as it is enabled.
        label->SetActive(false);
        labels.push_back(label->AddComponent<Text>());
        auto* c = label->AddComponent<ToggleStateColor>();
        c->toggle = t;
        c->onColor = kOn;
        c->offColor = kOff;
        label->SetActive(true);
        return t;
    }

    Canvas* canvas = nullptr;
    ToggleGroup* group = nullptr;
    // In the order of the MakeSegment calls, so labels[0] belongs to the first toggle made.
    std::vector<Text*> labels;
};

TEST_F(ToggleStateColorTest, LabelsFollowTheirTogglesHoweverTheStateChanges) {
    Toggle* a = MakeSegment("A", true);
    Toggle* b = MakeSegment("B", false);
    PointerEventData click;
    EXPECT_EQ(labels[0]->color, kOn) << "coloured as soon as it is enabled";
    EXPECT_EQ(labels[1]->color, kOff);

    // One way of changing the toggles, with the state expected of the first toggle afterwards; the
    // second is expected to be the opposite.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool aOn;
    };
    // The order matters, as the cases share the same two toggles: A starts on, then B, A and B are
    // turned on in turn, so every case really changes both labels.
    const Case cases[] = {
        {"the group turns the other off", [&] { b->SetIsOn(true); }, false},
        {"without telling listeners", [&] { a->SetIsOnWithoutNotify(true); }, true},
        {"a click", [&] { b->OnPointerClick(click); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The labels are compared after a frame, which also gives a change made without
        // notification the chance to be noticed.
        host->Step();
        EXPECT_EQ(labels[0]->color, c.aOn ? kOn : kOff);
        EXPECT_EQ(labels[1]->color, c.aOn ? kOff : kOn);
    }
}

TEST_F(ToggleStateColorTest, AColourWrittenByOthersStaysUntilTheStateChanges) {
    MakeSegment("A", true);
    Toggle* b = MakeSegment("B", false);
    host->Step();
    const Color dimmed(0.5f, 0.5f, 0.5f, 0.5f);
    labels[0]->color = dimmed;  // a fade or a multiplier over the screen
    // Three frames without a state change: a component that wrote its colour on every frame would
    // put kOn back.
    host->Step(3);
    EXPECT_EQ(labels[0]->color, dimmed);
    // Turning B on switches A off through the group, and that change makes A's label take the off
    // colour over the dimmed one.
    b->SetIsOnWithoutNotify(true);
    host->Step();
    EXPECT_EQ(labels[0]->color, kOff);
}

TEST_F(ToggleStateColorTest, WithoutAGraphicItLogsOnceAndWithoutAToggleItLeavesTheColour) {
    Toggle* t = MakeSegment("A", true);
    LogCapture log;
    SceneObject* bare = ui_test::MakeRect("Bare", canvas->sceneObject())->sceneObject();
    bare->AddComponent<ToggleStateColor>()->toggle = t;
    host->Step(3);
    // One message for adding the component and three frames together, so the missing graphic is
    // not reported again on every frame.
    EXPECT_EQ(log.Count("ToggleStateColor::Apply(): 'Bare' has no UI graphic to colour"), 1);

    labels[0]->GetComponent<ToggleStateColor>()->toggle = nullptr;
    // The toggle is still on, so kOff is the colour it would not have chosen; a write by the
    // component would show as kOn.
    labels[0]->color = kOff;
    host->Step(2);
    EXPECT_EQ(labels[0]->color, kOff);
}

}  // namespace
