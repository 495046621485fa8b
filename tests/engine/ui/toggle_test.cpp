/*
 * Checks how toggles behave alone and inside a ToggleGroup: which ones go off when another comes
 * on, which events are raised and in what order, and what happens when a listener destroys a
 * toggle or the group halfway through a change. Each toggle appends entries such as "B on" to the
 * fixture's shared list, and tests compare that list whole, so both order and count matter. Where
 * a test needs a group that has already started, it steps the host once and clears the list before
 * acting.
 */
#include "engine/ui/toggle.h"

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

class ToggleTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeOverlayCanvas();
        MakeEventSystem();
        group = SceneObject::Create("Group", canvas->sceneObject())->AddComponent<ToggleGroup>();
    }
    Toggle* MakeToggle(const std::string& name, float x, bool on, ToggleGroup* g) {
        // With anchors and pivot at zero, (x, 100) is the lower left corner and the centre is (x +
        // 40, 140), so taps at x = 40 and x = 140 hit A and B.
        RectTransform* rt =
            MakeRect(name, canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {x, 100}, {80, 80}});
        rt->sceneObject()->AddComponent<Image>();
        auto* t = rt->sceneObject()->AddComponent<Toggle>();
        t->SetIsOnWithoutNotify(on);
        t->SetGroup(g);
        // Attached last, so setting the first state and joining the group record nothing. The name
        // is captured by value because the listener outlives this call.
        t->onValueChanged.AddListener(
            [this, name](bool v) { events.push_back(name + (v ? " on" : " off")); });
        return t;
    }
    // Braced elements are evaluated left to right, so A, B and C join the group in that order.
    std::vector<Toggle*> Three(bool firstOn = true) {
        return {MakeToggle("A", 0, firstOn, group), MakeToggle("B", 100, false, group),
                MakeToggle("C", 200, false, group)};
    }

    Canvas* canvas = nullptr;
    ToggleGroup* group = nullptr;
    std::vector<std::string> events;
};

TEST_F(ToggleTest, TurningOneOnTurnsTheOthersOffWithOneEventPerChange) {
    auto t = Three();
    host->Step();
    events.clear();
    t[1]->SetIsOn(true);
    EXPECT_EQ(events, (std::vector<std::string>{"A off", "B on"}));
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[1]});
    events.clear();
    t[1]->SetIsOn(true);
    EXPECT_TRUE(events.empty()) << "no event without a change";
    // The silent setter keeps B quiet too, although the group turns it off as C comes on.
    t[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(group->GetFirstActiveToggle(), t[2]);
    EXPECT_FALSE(t[1]->isOn()) << "the group still keeps one on";
}

TEST_F(ToggleTest, ClickingTheOnToggleKeepsItOnUnlessSwitchOffIsAllowed) {
    auto t = Three();
    host->Step();
    events.clear();
    Tap({40, 140});
    EXPECT_TRUE(t[0]->isOn());
    EXPECT_TRUE(events.empty()) << "kept on: nothing changed, nothing raised";
    Tap({140, 140});
    EXPECT_EQ(events, (std::vector<std::string>{"A off", "B on"}));
    events.clear();
    group->allowSwitchOff = true;
    Tap({140, 140});
    EXPECT_EQ(events, std::vector<std::string>{"B off"});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ToggleTest, GroupWithoutSwitchOffStartsWithOneOn) {
    auto t = Three(false);
    t[1]->SetIsOnWithoutNotify(true);
    t[2]->SetIsOnWithoutNotify(true);  // the group turns B off
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[2]});
    group->SetAllTogglesOff(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    ToggleGroup* fresh =
        SceneObject::Create("Fresh", canvas->sceneObject())->AddComponent<ToggleGroup>();
    // Both start off, so whichever is on after the step is the group's own choice: X, which joined
    // first.
    Toggle* x = MakeToggle("X", 300, false, fresh);
    Toggle* y = MakeToggle("Y", 400, false, fresh);
    host->Step();  // the group's Start makes its state valid
    EXPECT_TRUE(x->isOn());
    EXPECT_FALSE(y->isOn());
}

TEST_F(ToggleTest, ToggleWithoutGroupFlipsAndShowsItsGraphic) {
    Toggle* t = MakeToggle("Solo", 0, false, nullptr);
    RectTransform* check = MakeRect("Check", t->sceneObject(), ui_test::Fill());
    auto* mark = check->sceneObject()->AddComponent<Image>();
    // The check covers the whole toggle; leaving it out of hit testing lets the taps land on the
    // toggle's own Image.
    mark->raycastTarget = false;
    t->graphic = mark;
    // Without a transition the alpha is exactly 1 or 0 right after the tap, with no fade to wait
    // for.
    t->toggleTransition = Toggle::ToggleTransition::None;
    host->Step();
    Tap({40, 140});
    EXPECT_TRUE(t->isOn());
    EXPECT_FLOAT_EQ(mark->currentTint().a, 1);
    Tap({40, 140});
    EXPECT_FALSE(t->isOn());
    EXPECT_FLOAT_EQ(mark->currentTint().a, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"Solo on", "Solo off"}));
}

TEST_F(ToggleTest, ToggleDestroyedByAnotherTogglesListener) {
    auto t = Three();
    host->Step();
    events.clear();
    SceneObject* c = t[2]->sceneObject();
    t[0]->onValueChanged.AddListener([c](bool on) {
        if (!on) DestroyImmediate(c);
    });
    t[2]->SetIsOn(true);  // turns A off, whose listener destroys C
    // From here t[2] dangles, so only the group and the other two toggles are used.
    EXPECT_EQ(events, std::vector<std::string>{"A off"}) << "the destroyed toggle raises nothing";
    EXPECT_EQ(group->toggles().size(), 2u);
    EXPECT_FALSE(group->AnyTogglesOn());
    t[1]->SetIsOn(true);
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[1]}) << "the group still works";
}

TEST_F(ToggleTest, ToggleDestroyedWhileTheGroupTurnsExtraTogglesOff) {
    group->SetEnabled(false);  // while it is off, several toggles may be on
    auto t = Three(false);
    for (Toggle* x : t) x->SetIsOnWithoutNotify(true);
    SceneObject* c = t[2]->sceneObject();
    // C is destroyed before its own turn to go off, so no "C off" is recorded.
    t[1]->onValueChanged.AddListener([c](bool on) {
        if (!on) DestroyImmediate(c);
    });
    group->SetEnabled(true);
    host->Step();  // the group's Start keeps the first on and turns B off, whose listener destroys
                   // C
    EXPECT_EQ(events, std::vector<std::string>{"B off"});
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[0]});
}

TEST_F(ToggleTest, GroupDestroyedByAListenerWhileTurningAllOff) {
    auto t = Three();
    host->Step();
    events.clear();
    SceneObject* g = group->sceneObject();
    t[0]->onValueChanged.AddListener([g](bool on) {
        if (!on) DestroyImmediate(g);
    });
    // The group dies inside its own call, and the fixture's pointer to it dangles afterwards, so
    // the remaining checks go through the toggles.
    group->SetAllTogglesOff();
    EXPECT_EQ(events, std::vector<std::string>{"A off"});
    EXPECT_EQ(t[1]->group(), nullptr);
    t[1]->SetIsOn(true);
    t[2]->SetIsOn(true);
    EXPECT_TRUE(t[1]->isOn() && t[2]->isOn()) << "without their group the toggles are free";
}

}  // namespace
