/*
 * Runs PopupUI frame by frame and checks a message from queueing to closing. Show only queues; the
 * next update, or a direct call of ShowRoutin, puts the message on screen, where a window springs
 * in over 1/3 s with the PageDown sound. A press plays its sound and runs its callback, then
 * either the next queued message takes over at once or a 0.3 s fade starts with the PageUp sound.
 * The frame counts rest on a host step of 1/60 s, so 30 steps outlast either animation. Tests that
 * check closing sounds clear the recorded list first.
 */
#include "app/ui/dialogs/popup_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ui/children_mul_color_ui.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

using BT = PopupUI::ButtonType;
// The ids come from two enums, but the recorder stores plain ints, so both kinds can be compared
// in one list.
constexpr int kSelect = SEControl::SeBaseType::Select;
constexpr int kDecide = SEControl::SeBaseType::Decide;
constexpr int kDiscard = SEControl::SeBaseType::Discard;
// PageUp goes with the closing fade and PageDown with a window springing in, so a message that is
// replaced without a fade records no PageUp.
constexpr int kPageUp = SEControl::SeType::PageUp;
constexpr int kPageDown = SEControl::SeType::PageDown;

// Adds readers for what the popup currently displays, so the tests compare visible text and
// colours rather than the arguments they passed to Show.
class PopupTest : public DialogTest {
protected:
    std::string Caption() const {
        return popup->CaptionObject->GetComponent<engine::Text>()->text();
    }
    // Each layout panel has its own "Body Text" child, so the caller must name the panel it
    // expects to be in use.
    std::string Body(engine::SceneObject* panel) const {
        return panel->FindChild("Body Text")->GetComponent<engine::Text>()->text();
    }
    // The tint over the whole group: its alpha drops during the fade, and white means that no
    // trace of a fade is left.
    ChildrenMulColorUI* Mul() const {
        return popup->GroupPanel->GetComponent<ChildrenMulColorUI>();
    }
    // The fade panel's own image fades separately from the group tint. Tests save its colour
    // before closing and compare with that, so the template may give it any colour.
    engine::Image* FadeImage() const { return popup->fadePanel->GetComponent<engine::Image>(); }
    /// Shows a message and lets the spring-in finish.
    void ShowAndSettle(BT type, const std::string& caption, const std::string& body,
                       PopupUI::DecideDelegate decide = nullptr,
                       PopupUI::DiscardDelegate discard = nullptr,
                       PopupUI::DetailDelegate detail = nullptr) {
        popup->Show(type, caption, body, std::move(decide), std::move(discard), std::move(detail));
        // 30 steps are 0.5 s, which covers the update that takes the message from the queue and
        // the 1/3 s spring-in after it.
        host->Step(30);
    }
};

// The checks before the first step matter as much as those after it: Show must leave the screen
// untouched until an update runs.
TEST_F(PopupTest, ShowQueuesAndTheNextUpdateShowsTheMessage) {
    popup->Show(BT::OkButton, "Error", "Share failed.", nullptr, nullptr, nullptr);
    EXPECT_FALSE(popup->IsShow());
    EXPECT_FALSE(popup->GroupPanel->activeSelf());
    host->Step();
    EXPECT_TRUE(popup->IsShow());
    EXPECT_EQ(popup->CurrentButtonType, BT::OkButton);
    EXPECT_TRUE(popup->GroupPanel->activeSelf());
    EXPECT_TRUE(popup->WindowPanel->activeSelf());
    EXPECT_TRUE(popup->OkPanel->activeSelf());
    EXPECT_FALSE(popup->OkBackPanel->activeSelf());
    EXPECT_EQ(Caption(), "Error");
    EXPECT_EQ(Body(popup->OkPanel), "Share failed.");
    EXPECT_EQ(played(), (std::vector<int>{kPageDown}));
}

// The panel string is compared with the scene object's name, so renaming a panel in the template
// breaks the match even if the PopupUI field keeps its name.
struct PanelCase {
    BT type;
    const char* panel;
};

class PopupPanels : public PopupTest, public ::testing::WithParamInterface<PanelCase> {};

// Walks all five panels for each layout and expects a panel to be active exactly when its name is
// the expected one, so a panel left on by mistake fails as well as a missing one.
TEST_P(PopupPanels, EachLayoutShowsOnlyItsPanel) {
    const PanelCase& c = GetParam();
    ShowAndSettle(c.type, "Caption", "Body");
    for (engine::SceneObject* panel :
         {popup->MessagePanel.Get(), popup->OkPanel.Get(), popup->BackPanel.Get(),
          popup->OkBackPanel.Get(), popup->OkBackDetailPanel.Get()}) {
        EXPECT_EQ(panel->activeSelf(), panel->name() == c.panel) << panel->name();
        if (panel->name() == c.panel) {
            EXPECT_EQ(Body(panel), "Body");
        }
    }
    EXPECT_FALSE(popup->LoadingObject->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PopupPanels,
                         ::testing::Values(PanelCase{BT::NoneButton, "MessagePanel"},
                                           PanelCase{BT::OkButton, "OkPanel"},
                                           PanelCase{BT::BackButton, "BackPanel"},
                                           PanelCase{BT::OkBackButton, "OkBackPanel"},
                                           PanelCase{BT::OkBackDetailButton, "OkBackDetailPanel"}));

// The second message is either waiting before the first closes or queued by its callback;
// either way it replaces the first at once, with no fade and no closing sound.
class PopupFollowUp : public PopupTest, public ::testing::WithParamInterface<bool> {};

// With the parameter false the second message already waits in the queue when OK is pressed; with
// true the queue is empty until the callback runs. The second case passes only if the popup looks
// at its queue after the callback, not before.
TEST_P(PopupFollowUp, ReplacesTheClosingMessageWithoutFade) {
    const bool queuedByCallback = GetParam();
    int firstDecided = 0;
    auto second = [this] {
        popup->Show(BT::BackButton, "Second", "Two", nullptr, nullptr, nullptr);
    };
    popup->Show(
        BT::OkButton, "First", "One",
        [&] {
            ++firstDecided;
            if (queuedByCallback) second();
        },
        nullptr, nullptr);
    if (!queuedByCallback) second();
    host->Step();
    EXPECT_EQ(Caption(), "First");
    // The first message has left the queue by now, so the count is 1 when the second was queued up
    // front and 0 when the callback has yet to add it.
    EXPECT_EQ(popup->queuedCount(), queuedByCallback ? 0u : 1u);
    host->Step(30);
    played().clear();

    popup->OnOkButton();
    // No step runs between the press and these checks, so the replacement has to happen inside
    // OnOkButton itself.
    EXPECT_EQ(firstDecided, 1);
    EXPECT_TRUE(popup->IsShow());
    EXPECT_EQ(popup->CurrentButtonType, BT::BackButton);
    EXPECT_EQ(Caption(), "Second");
    EXPECT_EQ(Body(popup->BackPanel), "Two");
    EXPECT_FALSE(popup->OkPanel->activeSelf());
    EXPECT_FALSE(popup->fadePanel->activeSelf());
    EXPECT_FALSE(popup->IsOk());  // the new message starts with clear flags
    EXPECT_EQ(Mul()->color, engine::Color::white());
    EXPECT_EQ(played(), (std::vector<int>{kDecide, kPageDown}));

    // 40 steps are about 0.67 s, more than twice the fade, so a fade started by mistake would have
    // hidden the second message by now.
    host->Step(40);  // no fade was started: the second message stays
    EXPECT_TRUE(popup->IsShow());
    EXPECT_EQ(Caption(), "Second");
}

INSTANTIATE_TEST_SUITE_P(QueuedBeforeOrByCallback, PopupFollowUp, ::testing::Bool());

// One row per button. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores; callback is an index into the calls array of the test.
struct ButtonCase {
    const char* name;
    void (PopupUI::*press)();
    int sound;
    int callback;  // 0 decide, 1 discard, 2 detail
};

class PopupButtons : public PopupTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PopupButtons, PressPlaysItsSoundRunsItsCallbackOnceAndIgnoresRepeats) {
    const ButtonCase& c = GetParam();
    int calls[3] = {0, 0, 0};
    ShowAndSettle(
        BT::OkBackDetailButton, "Q", "?", [&] { ++calls[0]; }, [&] { ++calls[1]; },
        [&] { ++calls[2]; });
    played().clear();

    (popup->*c.press)();
    (popup->*c.press)();  // a second quick press of the same button
    // These presses would set their own flags and run their own callbacks if the closing state did
    // not block them. In the Back row, for example, IsOk must stay false and calls[0] must stay 0.
    popup->OnOkButton();  // and of another one while closing
    popup->OnBackButton();

    EXPECT_EQ(played(), (std::vector<int>{c.sound, kPageUp}));
    // Exactly one counter may be 1: for the Detail row, calls must end as 0, 0, 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i], i == c.callback ? 1 : 0) << i;
    EXPECT_EQ(popup->IsOk(), c.callback == 0);
    EXPECT_EQ(popup->IsBack(), c.callback == 1);
    EXPECT_EQ(popup->IsDetail(), c.callback == 2);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PopupButtons,
                         ::testing::Values(ButtonCase{"Ok", &PopupUI::OnOkButton, kDecide, 0},
                                           ButtonCase{"Back", &PopupUI::OnBackButton, kDiscard, 1},
                                           ButtonCase{"Detail", &PopupUI::OnDetailButton, kSelect,
                                                      2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a message there is no callback to run, so a press must return before it plays a sound or
// sets a flag.
TEST_F(PopupTest, PressesWithNothingOnScreenAreIgnored) {
    popup->OnOkButton();
    popup->OnBackButton();
    popup->OnDetailButton();
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(popup->IsOk() || popup->IsBack() || popup->IsDetail());
}

// In the source text "\\n" is two characters, a backslash and an n, and the popup turns the pair
// into one line break. A backslash before a space, or as the last character with nothing after it,
// must come through unchanged.
TEST_F(PopupTest, BackslashNBecomesALineBreakInCaptionAndBody) {
    ShowAndSettle(BT::OkButton, "Two\\nlines", "first\\nsecond \\ left alone\\", nullptr, nullptr,
                  nullptr);
    EXPECT_EQ(Caption(), "Two\nlines");
    EXPECT_EQ(Body(popup->OkPanel), "first\nsecond \\ left alone\\");
}

TEST_F(PopupTest, FadeOutEndsHiddenWithEverythingPutBack) {
    const engine::Color base = FadeImage()->color;
    ShowAndSettle(BT::OkButton, "Done", "Saved.", nullptr, nullptr, nullptr);
    played().clear();

    popup->OnOkButton();
    EXPECT_TRUE(popup->fadePanel->activeSelf());
    // 5 steps are about 0.08 s of the 0.3 s fade, so the values must lie strictly between their
    // start and end.
    host->Step(5);
    // Mid-fade: the popup is still up, growing and fading.
    EXPECT_TRUE(popup->IsShow());
    EXPECT_LT(Mul()->color.a, 1.0f);
    EXPECT_GT(Mul()->color.a, 0.0f);
    EXPECT_GT(popup->fadePanel->transform()->localScale().x, 1.0f);
    EXPECT_LT(FadeImage()->color.a, base.a);

    // That makes 25 steps, about 0.42 s, so the fade is over. Colour and scale must be back at
    // their starting values, or the next message would appear transparent or enlarged.
    host->Step(20);
    EXPECT_FALSE(popup->IsShow());
    EXPECT_EQ(popup->CurrentButtonType, BT::NoneButton);
    EXPECT_EQ(Mul()->color, engine::Color::white());
    const engine::Vector3 scale = popup->fadePanel->transform()->localScale();
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_EQ(scale.z, 1.0f);
    EXPECT_EQ(FadeImage()->color, base);
    EXPECT_FALSE(popup->GroupPanel->activeSelf());
    EXPECT_FALSE(popup->fadePanel->activeSelf());
    EXPECT_TRUE(popup->IsOk());  // stays set until the next message shows
    EXPECT_EQ(played(), (std::vector<int>{kDecide, kPageUp}));
}

// A message that arrives after the press has to wait, unlike one queued by the callback: the
// choice between replacing and fading was already made. The waiting message shows once the fade
// has ended.
TEST_F(PopupTest, AMessageQueuedDuringTheFadeShowsAfterIt) {
    ShowAndSettle(BT::OkButton, "First", "", nullptr, nullptr, nullptr);
    popup->OnOkButton();
    host->Step(3);
    popup->Show(BT::OkButton, "Later", "", nullptr, nullptr, nullptr);
    // 6 steps have passed since the press, about 0.1 s, so the fade still has roughly 0.2 s to go.
    host->Step(3);
    EXPECT_EQ(Caption(), "First");  // still closing
    host->Step(30);
    EXPECT_TRUE(popup->IsShow());
    EXPECT_EQ(Caption(), "Later");
    EXPECT_FALSE(popup->IsOk());
    EXPECT_EQ(Mul()->color, engine::Color::white());
}

// ShowRoutin takes the message from the queue at once, without waiting for the fade as an update
// does. It must also stop the fade, which would otherwise go on to tint and then hide the new
// message.
TEST_F(PopupTest, ShowRoutinCalledDuringTheFadeEndsTheFadeForTheNewMessage) {
    const engine::Color base = FadeImage()->color;
    ShowAndSettle(BT::OkButton, "First", "", nullptr, nullptr, nullptr);
    popup->OnOkButton();
    host->Step(4);
    popup->Show(BT::OkButton, "Now", "", nullptr, nullptr, nullptr);
    popup->ShowRoutin();
    // Checked before any step, so ShowRoutin itself must restore the colour.
    EXPECT_EQ(FadeImage()->color, base);
    host->Step(40);
    EXPECT_TRUE(popup->IsShow());
    EXPECT_EQ(Caption(), "Now");
    EXPECT_EQ(Mul()->color, engine::Color::white());
    EXPECT_EQ(FadeImage()->color, base);
}

// The parameter is a list of frame times in seconds, fed to the world one by one after the message
// has appeared.
class PopupSpringIn : public PopupTest, public ::testing::WithParamInterface<std::vector<float>> {};

TEST_P(PopupSpringIn, EndsExactlyInPlaceWhateverTheFrameTimes) {
    popup->Show(BT::OkButton, "Hi", "", nullptr, nullptr, nullptr);
    host->Step();
    // Right after showing, the window starts below its place and small.
    EXPECT_FLOAT_EQ(popup->animationRect->anchoredPosition.y, -300.0f);
    EXPECT_FLOAT_EQ(popup->animationRect->localScale().x, 0.35f);
    // Steps the world directly because the host's own step has a fixed length.
    for (float dt : GetParam()) host->world().Step(dt);
    for (int i = 0; i < 3; ++i) host->world().Step(0.05f);  // whatever is left of the 1/3 s
    // Compared exactly, not within a tolerance: the last frame has to set the final values rather
    // than stop near them. Any remainder would leave the window slightly off its place or scaled.
    EXPECT_EQ(popup->animationRect->anchoredPosition, engine::Vector2(0, 0));
    EXPECT_EQ(popup->animationRect->localScale().x, 1.0f);
    EXPECT_EQ(popup->animationRect->localScale().y, 1.0f);
}

// Three lists add up to 1/3 s, where rounding may leave the sum just short of the end. The uneven
// one adds up to 0.422 s, and the single 0.9 s frame jumps past the whole animation.
INSTANTIATE_TEST_SUITE_P(FrameTimes, PopupSpringIn,
                         ::testing::Values(std::vector<float>(20, 1.0f / 60),
                                           std::vector<float>(10, 1.0f / 30),
                                           std::vector<float>{0.07f, 0.013f, 0.11f, 0.029f, 0.2f},
                                           std::vector<float>{0.9f},
                                           std::vector<float>(40, 1.0f / 120)));

TEST_F(PopupTest, SpringInOvershootsAboveItsPlaceOnTheWay) {
    popup->Show(BT::OkButton, "Hi", "", nullptr, nullptr, nullptr);
    // Starts below the window's lowest position of -300, so the first frame always replaces it.
    float highest = -1000;
    for (int i = 0; i < 20; ++i) {
        host->Step();
        highest = std::max(highest, popup->animationRect->anchoredPosition.y);
    }
    // The resting height is 0, so a peak above 10 can only come from an overshoot.
    EXPECT_GT(highest, 10.0f);
}

TEST_F(PopupTest, LoadingShowsASpinnerAtARandomAngleTurningOnceASecond) {
    std::vector<float> starts;
    // Fixed seeds make the random angles repeatable, so the comparison of neighbouring starts
    // below gives the same result on each run.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        engine::Random::InitState(seed);
        popup->Show(BT::LoadingButton, "ignored", "ignored", nullptr, nullptr, nullptr);
        // Shown without a step, so the angle is read before the spinner has had a frame in which
        // to turn.
        popup->ShowRoutin();
        ASSERT_TRUE(popup->LoadingObject->activeSelf());
        const engine::Vector3 e = popup->LoadingObject->transform()->localEulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3);
        EXPECT_NEAR(e.y, 0, 1e-3);
        EXPECT_GE(e.z, 0);
        EXPECT_LT(e.z, 360);
        starts.push_back(e.z);
    }
    EXPECT_NE(starts[0], starts[1]);
    EXPECT_NE(starts[1], starts[2]);

    EXPECT_TRUE(popup->GroupPanel->activeSelf());
    EXPECT_FALSE(popup->WindowPanel->activeSelf());
    EXPECT_TRUE(played().empty());  // no window, no spring-in sound

    // A quarter second turns it a quarter turn towards negative z.
    const float before = popup->LoadingObject->transform()->localEulerAngles().z;
    host->Step(15);
    const float after = popup->LoadingObject->transform()->localEulerAngles().z;
    // Angles wrap at 360, so the plain difference may be negative. Going from 30 to 300 gives 30 -
    // 300 + 720 = 450, and the remainder after 360 is the 90 degrees turned.
    const float turned = std::fmod(before - after + 720.0f, 360.0f);
    EXPECT_NEAR(turned, 90.0f, 0.05f);

    // It shows no button, so it stays until code hides it.
    host->Step(60);
    EXPECT_TRUE(popup->IsShow());
    popup->Hide();
    EXPECT_FALSE(popup->LoadingObject->activeSelf());
    EXPECT_FALSE(popup->IsShow());
}

// An unknown type still counts as showing, with neither a window nor a spinner.
TEST_F(PopupTest, AButtonTypeOutsideTheListShowsOnlyTheGroup) {
    popup->Show(static_cast<BT>(9), "x", "y", nullptr, nullptr, nullptr);
    host->Step();
    EXPECT_TRUE(popup->IsShow());
    EXPECT_TRUE(popup->GroupPanel->activeSelf());
    EXPECT_FALSE(popup->WindowPanel->activeSelf());
    EXPECT_FALSE(popup->LoadingObject->activeSelf());
}

TEST_F(PopupTest, WorksWithoutASoundController) {
    // Clears just the application's pointer. The fixture keeps its own pointer to the recorder, so
    // played() can still be read at the end.
    global->SE = nullptr;
    int decided = 0;
    ShowAndSettle(
        BT::OkButton, "Quiet", "", [&] { ++decided; }, nullptr, nullptr);
    popup->OnOkButton();
    host->Step(30);
    EXPECT_EQ(decided, 1);
    EXPECT_FALSE(popup->IsShow());
    EXPECT_TRUE(played().empty());
}

// Presses the active button of that name as a click would.
bool Press(const std::string& name) {
    // Goes straight to the button's Press, so it tests the wiring in the template without an event
    // system or a hit test. A missing object or button gives false, which the callers assert on.
    engine::SceneObject* object = engine::SceneObject::Find(name);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!button) return false;
    button->Press();
    return true;
}

TEST_F(PopupTest, TheTemplatesButtonsAreWiredToTheHandlers) {
    int decided = 0, detailed = 0;
    ShowAndSettle(
        BT::OkBackDetailButton, "Q", "?", [&] { ++decided; }, nullptr,
        [&] {
            ++detailed;
            // Queued from inside the callback, so "Again" replaces the question without a fade and
            // two steps are enough before its caption is checked.
            popup->Show(
                BT::OkButton, "Again", "", [&] { ++decided; }, nullptr, nullptr);
        });
    ASSERT_TRUE(Press("DetailButton"));
    host->Step(2);
    EXPECT_EQ(detailed, 1);
    EXPECT_EQ(Caption(), "Again");
    host->Step(30);
    ASSERT_TRUE(Press("OkButton"));
    host->Step(2);
    // Both messages add to the same counter. A total of 1 shows that the Detail press did not also
    // run the question's decide callback.
    EXPECT_EQ(decided, 1);
    EXPECT_TRUE(popup->IsOk());
}

TEST_F(PopupTest, TappingTheButtonsOnScreenReachesTheHandlers) {
    // Taps go through the event system, which the direct Press calls in the test above do not
    // need.
    host->MakeObject("EventSystem")->AddComponent<engine::EventSystem>();
    int decided = 0, discarded = 0, detailed = 0;
    auto ask = [&] {
        ShowAndSettle(
            BT::OkBackDetailButton, "Q", "?", [&] { ++decided; }, [&] { ++discarded; },
            [&] { ++detailed; });
    };
    ask();
    ASSERT_TRUE(TapOn("DetailButton"));
    EXPECT_EQ(detailed, 1);
    // Lets the fade finish before asking again; otherwise the new question would still be waiting
    // in the queue.
    host->Step(30);
    ask();
    ASSERT_TRUE(TapOn("BackButton"));
    EXPECT_EQ(discarded, 1);
    host->Step(30);
    ask();
    ASSERT_TRUE(TapOn("OkButton"));
    EXPECT_EQ(decided, 1);
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(detailed, 1);
}

}  // namespace
}  // namespace dialog_tests
