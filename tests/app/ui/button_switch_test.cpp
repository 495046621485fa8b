/*
 * Exercises a two-state button that swaps the sprite of its image and reports each change through
 * an event. The fixture sets up the switch on an inactive object and then activates it, so that it
 * wakes with its fields in place, and a listener collects the reported values in order. State is
 * changed by tapping or pressing the button, by SetIsSwitch, which acts at once, and by writing
 * isOn directly, which is noticed at the next update. The last test builds the switch from JSON
 * and copies it, to show that copies do not share buttons or listeners.
 */
#include "app/ui/button_switch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/probe.h"

namespace {

// Each call makes a new sprite, so comparing pointers is enough to tell the on sprite from the off
// one.
std::shared_ptr<engine::Sprite> MakeSprite() {
    return engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2));
}

class ButtonSwitchTest : public ui_test::UiTest {
protected:
    /// A switch on a centred 100 x 100 button of an overlay canvas, woken with `on`.
    ButtonSwitch* Make(bool on) {
        canvas = MakeOverlayCanvas();
        MakeEventSystem();
        engine::SceneObject* o = ui_test::MakeRect("Switch", canvas->sceneObject())->sceneObject();
        // Adding components to an active object would wake the switch before isOn, the sprites and
        // the listener are set. It stays inactive until all of them are in place.
        o->SetActive(false);
        image = o->AddComponent<engine::Image>();
        button = o->AddComponent<engine::Button>();
        auto* s = o->AddComponent<ButtonSwitch>();
        s->isOn = on;
        s->onSourceImage = onSprite;
        s->offSourceImage = offSprite;
        s->onValueChanged.AddListener([this](bool value) { events.push_back(value); });
        o->SetActive(true);
        return s;
    }
    // The middle of a 720 x 1280 screen, 720 / 2 and 1280 / 2, where the centred button lies.
    void TapSwitch() { Tap({360, 640}); }

    std::shared_ptr<engine::Sprite> onSprite = MakeSprite(), offSprite = MakeSprite();
    engine::Canvas* canvas = nullptr;
    engine::Image* image = nullptr;
    engine::Button* button = nullptr;
    std::vector<bool> events;
};

TEST_F(ButtonSwitchTest, TappingTwiceReturnsToTheFirstStateAndReportsEachChange) {
    ButtonSwitch* s = Make(false);
    EXPECT_EQ(image->sprite, offSprite);

    TapSwitch();
    EXPECT_TRUE(s->IsSwitch());
    EXPECT_EQ(image->sprite, onSprite);
    TapSwitch();
    EXPECT_FALSE(s->IsSwitch());
    EXPECT_EQ(image->sprite, offSprite);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(ButtonSwitchTest, CreatedOnItShowsTheOnSpriteWithoutAnEvent) {
    Make(true);
    // Two updates give a wrongly reported starting state the time to show up in events.
    host->Step(2);
    EXPECT_EQ(image->sprite, onSprite);
    EXPECT_TRUE(events.empty());
}

// One write through SetIsSwitch: the state before, the value written and the events expected from
// it.
struct Write {
    const char* name;
    bool start, written;
    std::vector<bool> events;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const Write& w, std::ostream* os) {
    *os << w.name;
}

class ButtonSwitchWriteTest : public ButtonSwitchTest,
                              public ::testing::WithParamInterface<Write> {};

// The events are checked right after the write and again two updates later. The second check
// matters because updates also pick up direct writes of isOn, and must not report the same change
// again.
TEST_P(ButtonSwitchWriteTest, WritingIsSwitchActsAtOnceAndOnlyOnAChange) {
    const Write& w = GetParam();
    ButtonSwitch* s = Make(w.start);
    s->SetIsSwitch(w.written);
    EXPECT_EQ(events, w.events) << "in the same frame";
    EXPECT_EQ(s->IsSwitch(), w.written);
    EXPECT_EQ(image->sprite, w.written ? onSprite : offSprite);
    host->Step(2);
    EXPECT_EQ(events, w.events) << "nothing more at the next updates";
}

// Writing the value already held expects an empty list. The names become part of the test names,
// so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Writes, ButtonSwitchWriteTest,
                         ::testing::Values(Write{"OffToOn", false, true, {true}},
                                           Write{"OnToOff", true, false, {false}},
                                           Write{"OnToOn", true, true, {}},
                                           Write{"OffToOff", false, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonSwitchTest, ADirectWriteOfIsOnTakesEffectAtTheNextUpdateExactlyOnce) {
    ButtonSwitch* s = Make(false);
    // Lets one update pass with the starting value, so the write below is a change made to a
    // running switch.
    host->Step();
    s->isOn = true;
    EXPECT_EQ(image->sprite, offSprite);
    EXPECT_TRUE(events.empty());

    host->Step();
    EXPECT_TRUE(s->isOn);
    EXPECT_EQ(image->sprite, onSprite);
    EXPECT_EQ(events, (std::vector<bool>{true}));
    // Further updates with the value unchanged must stay silent.
    host->Step(3);
    EXPECT_EQ(events, (std::vector<bool>{true}));
}

TEST_F(ButtonSwitchTest, ASwitchRemovedFromItsButtonNoLongerListens) {
    ButtonSwitch* s = Make(false);
    host->Step();
    // Removes only the switch; the button lives on and can still be pressed. A listener left on it
    // would call into the destroyed component.
    engine::DestroyImmediate(s);
    button->Press();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host->world().exceptionCount(), 0);
}

TEST_F(ButtonSwitchTest, WithoutAButtonItSaysSoAndStillFollowsWrites) {
    // Has to exist before the object is activated, because the message is logged on waking.
    engine::LogCapture log;
    engine::SceneObject* o = host->MakeObject("Bare");
    o->SetActive(false);
    auto* s = o->AddComponent<ButtonSwitch>();
    s->onValueChanged.AddListener([this](bool value) { events.push_back(value); });
    o->SetActive(true);
    EXPECT_EQ(log.Count("ButtonSwitch::Awake(): 'Bare' has no Button"), 1);
    // This object has no Image either, so a write must still report its change when there is no
    // sprite to swap.
    s->SetIsSwitch(true);
    EXPECT_EQ(events, (std::vector<bool>{true}));
}

// From data: sprites by resource path, a listener wired to another object, and copies made
// from one template each switching on their own button.
TEST_F(ButtonSwitchTest, CopiesOfATemplateSwitchOnTheirOwnButtons) {
    // The JSON below names the Probe type, so it has to be registered before the loader runs.
    testing_support::RegisterProbe();
    const auto json = engine::Json::parse(R"({
      "name": "Switch",
      "components": [
        {"type": "Image"}, {"type": "Button"},
        {"type": "ButtonSwitch", "isOn": true,
         "onSourceImage": {"asset": "sprites/camera/brush_light"},
         "offSourceImage": {"asset": "sprites/camera/brush_dark"},
         "onValueChanged": [{"ref": "probe", "component": "Probe", "method": "Ping"}]}
      ],
      "children": [{"name": "Probe", "id": "probe", "components": [{"type": "Probe"}]}]
    })");
    std::vector<std::unique_ptr<engine::SceneObject>> roots;
    const auto error = engine::ObjectLoader::Build(json, "Switch.json", "", roots);
    ASSERT_FALSE(error) << *error;
    // The template takes over the built object, and roots.front() is null afterwards.
    engine::Template prototype(std::move(roots.front()));
    engine::SceneObject* first = engine::Instantiate(prototype.root());
    engine::SceneObject* second = engine::Instantiate(prototype.root());
    auto lightSprite = engine::Resources::Load<engine::Sprite>("sprites/camera/brush_light");
    auto darkSprite = engine::Resources::Load<engine::Sprite>("sprites/camera/brush_dark");
    ASSERT_TRUE(lightSprite && darkSprite);
    EXPECT_EQ(first->GetComponent<engine::Image>()->sprite, lightSprite);

    first->GetComponent<engine::Button>()->Press();
    EXPECT_FALSE(first->GetComponent<ButtonSwitch>()->IsSwitch());
    EXPECT_EQ(first->GetComponent<engine::Image>()->sprite, darkSprite);
    // The listener refers to the Probe by id, and each copy must point to its own child. Pressing
    // the first button therefore gives one ping there and none in the second copy.
    EXPECT_EQ(first->FindChild("Probe")->GetComponent<testing_support::Probe>()->pings, 1);
    EXPECT_TRUE(second->GetComponent<ButtonSwitch>()->IsSwitch());
    EXPECT_EQ(second->FindChild("Probe")->GetComponent<testing_support::Probe>()->pings, 0);
}

}  // namespace
