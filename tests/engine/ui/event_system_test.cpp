/*
 * Drives touches through the event system and checks which UI object receives each press, release
 * and click. The fixture builds an overlay canvas and an event system, and its buttons append
 * their names to a shared list, so a test reads the list to see who was clicked and in what order.
 * Touches are queued on Input and take effect when the host steps. The last tests let handlers
 * enable or destroy things in the middle of dispatch, where the event system must still let go of
 * held fingers and route later presses.
 */
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;
using ui_test::RectSpec;

namespace {

/// Counts the pointer events that reach its object.
class PointerRecorder : public Behaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler {
public:
    int downs = 0, ups = 0, clicks = 0;
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

/// Runs a callback from its pointer handlers, for handlers that change the event system.
class PointerHook : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::function<void()> onDown, onUp;
    int ups = 0;
    void OnPointerDown(PointerEventData&) override {
        // Calling an empty std::function throws, and most tests set just one of the two callbacks
        // or neither.
        if (onDown) onDown();
    }
    void OnPointerUp(PointerEventData&) override {
        ++ups;
        if (onUp) onUp();
    }
};

class EventSystemTest : public ui_test::UiTest {
protected:
    // The base setup runs first, since the helpers that make the canvas and the event system
    // belong to it.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeOverlayCanvas();
        events = MakeEventSystem();
    }
    /// A button with an image at a pixel rect of the canvas (from the bottom-left).
    Button* MakeButton(const std::string& name, Rect r, SceneObject* parent = nullptr) {
        RectTransform* rt = MakeRect(name, parent ? parent : canvas->sceneObject(),
                                     {{0, 0}, {0, 0}, {0, 0}, r.position(), r.size()});
        // The image gives the button a graphic that a press can hit; a disabled raycastTarget
        // would let presses through.
        rt->sceneObject()->AddComponent<Image>();
        auto* b = rt->sceneObject()->AddComponent<Button>();
        // The name is captured by value because the listener outlives this call, while the list is
        // reached through the fixture.
        b->onClick.AddListener([this, name] { clicked.push_back(name); });
        return b;
    }
    // Each phase gets its own host step, so a gesture is seen over several frames. Tests that need
    // two fingers down in the same frame queue the touches themselves.
    void Touch(TouchPhase phase, Vector2 p, int finger = 0) {
        Input::QueueTouch(finger, phase, p);
        host->Step();
    }
    /// A pointer hook with an image at a pixel rect of the canvas (from the bottom-left).
    PointerHook* MakeHook(const std::string& name, Rect r) {
        RectTransform* rt =
            MakeRect(name, canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, r.position(), r.size()});
        rt->sceneObject()->AddComponent<Image>();
        return rt->sceneObject()->AddComponent<PointerHook>();
    }

    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(EventSystemTest, PressGoesToTheTopmostTargetOnly) {
    MakeButton("Below", {100, 100, 200, 200});
    MakeButton("Above", {200, 200, 200, 200});
    host->Step();
    // The squares span 100 to 300 and 200 to 400 on both axes, so (250, 250) lies in both, (150,
    // 150) only in the lower one and (50, 50) in neither.
    Tap({250, 250});
    EXPECT_EQ(clicked, std::vector<std::string>{"Above"}) << "the later sibling draws on top";
    clicked.clear();
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"Below"});
    clicked.clear();
    Tap({50, 50});
    EXPECT_TRUE(clicked.empty());
}

TEST_F(EventSystemTest, HigherSortingOrderWinsOverDrawOrder) {
    Canvas* front = MakeOverlayCanvas("Front", 5);
    // Both buttons cover the same pixels, so only the canvas order of 5 against 0 can decide.
    MakeButton("OnFront", {100, 100, 200, 200}, front->sceneObject());
    MakeButton("OnBack", {100, 100, 200, 200});  // later, but on the canvas with order 0
    host->Step();
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"OnFront"});
}

TEST_F(EventSystemTest, FullScreenBackdropBlocksWhatIsBehindIt) {
    MakeButton("Behind", {100, 100, 200, 200});
    RectTransform* backdrop = MakeRect("Backdrop", canvas->sceneObject(), ui_test::Fill());
    auto* image = backdrop->sceneObject()->AddComponent<Image>();
    image->color = Color(0, 0, 0, 0.5f);
    // Created after the backdrop, so it draws above it and can still be pressed.
    MakeButton("Dialog", {300, 600, 100, 50});
    host->Step();
    Tap({150, 150});
    EXPECT_TRUE(clicked.empty()) << "the backdrop took the press and has no handler";
    Tap({350, 620});
    EXPECT_EQ(clicked, std::vector<std::string>{"Dialog"}) << "controls on the backdrop still work";
    clicked.clear();
    // The image stays visible; only its part in hit testing is switched off.
    image->raycastTarget = false;
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"Behind"})
        << "a non-target graphic lets presses through";
    clicked.clear();
    image->raycastTarget = true;
    backdrop->sceneObject()->SetActive(false);
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"Behind"}) << "an inactive backdrop blocks nothing";
}

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameTarget) {
    MakeButton("A", {100, 100, 100, 100});
    MakeButton("B", {300, 100, 100, 100});
    host->Step();
    Touch(TouchPhase::Began, {150, 150});
    Touch(TouchPhase::Moved, {350, 150});
    Touch(TouchPhase::Ended, {350, 150});
    EXPECT_TRUE(clicked.empty()) << "pressed on A, released on B";
    // This finger also leaves A, but returns to (160, 140), inside its 100 to 200 square, before
    // it lifts. Only the place of the release counts, not the path.
    Touch(TouchPhase::Began, {150, 150});
    Touch(TouchPhase::Moved, {350, 150});
    Touch(TouchPhase::Moved, {160, 140});
    Touch(TouchPhase::Ended, {160, 140});
    EXPECT_EQ(clicked, std::vector<std::string>{"A"}) << "wandering off and back still clicks";
    clicked.clear();
    Touch(TouchPhase::Began, {150, 150});
    Touch(TouchPhase::Canceled, {150, 150});
    EXPECT_TRUE(clicked.empty()) << "a cancelled touch never clicks";
}

TEST_F(EventSystemTest, EventsGoToTheFirstHandlerAboveTheHitObject) {
    RectTransform* panel =
        MakeRect("Panel", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 300}});
    // The panel has no graphic of its own. The icon filling it takes the hit, and the event climbs
    // to this parent.
    auto* recorder = panel->sceneObject()->AddComponent<PointerRecorder>();
    RectTransform* icon = MakeRect("Icon", panel->sceneObject(), ui_test::Fill());
    icon->sceneObject()->AddComponent<Image>();  // hit, but has no handler of its own
    host->Step();
    Tap({200, 200});
    EXPECT_EQ(recorder->downs, 1);
    EXPECT_EQ(recorder->ups, 1);
    EXPECT_EQ(recorder->clicks, 1);
    recorder->SetEnabled(false);
    Tap({200, 200});
    EXPECT_EQ(recorder->clicks, 1) << "a disabled handler receives nothing";
}

TEST_F(EventSystemTest, NothingArrivesWhileTheEventSystemIsDisabled) {
    MakeButton("A", {100, 100, 100, 100});
    host->Step();
    events->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    // This tap must be dropped, not kept: after the system is enabled again, the list holds one
    // click rather than two.
    Tap({150, 150});
    EXPECT_TRUE(clicked.empty());
    events->SetEnabled(true);
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"A"});
}

TEST_F(EventSystemTest, TheLatestEnabledEventSystemIsCurrent) {
    EventSystem* second = MakeEventSystem("Second");
    EXPECT_EQ(EventSystem::current(), second);
    second->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), events);
    // Both systems go off and come back in the opposite order, so being enabled last decides, not
    // being created last.
    events->SetEnabled(false);
    second->SetEnabled(true);
    events->SetEnabled(true);
    EXPECT_EQ(EventSystem::current(), events) << "re-enabling makes it the latest";
    // The events pointer is dead after this, so the remaining checks go through the second system.
    DestroyImmediate(events->sceneObject());
    EXPECT_EQ(EventSystem::current(), second);

    MakeButton("A", {100, 100, 100, 100});
    host->Step();
    Tap({150, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"A"})
        << "exactly one click from the current system";
}

TEST_F(EventSystemTest, ButtonIsTintedPressedWhileTheFingerIsDown) {
    Button* b = MakeButton("A", {100, 100, 100, 100});
    // Without a fade the tint reaches its target at once, so one step is enough to compare
    // colours.
    b->colors.fadeDuration = 0;
    host->Step();
    auto* image = b->GetComponent<Image>();
    Touch(TouchPhase::Began, {150, 150});
    EXPECT_EQ(image->currentTint(), b->colors.pressedColor);
    Touch(TouchPhase::Ended, {150, 150});
    EXPECT_NE(image->currentTint(), b->colors.pressedColor);
    b->SetInteractable(false);
    host->Step();
    EXPECT_EQ(image->currentTint(), b->colors.disabledColor);
    Tap({150, 150});
    // The list is not cleared in between: the single A comes from the Began and Ended pair above.
    EXPECT_EQ(clicked, std::vector<std::string>{"A"})
        << "only the first tap, before it was disabled";
}

TEST_F(EventSystemTest, EventSystemSwitchedOnAgainByAReleaseHandler) {
    PointerHook* hook = MakeHook("Hook", {100, 100, 100, 100});
    // The handler runs inside the SetEnabled(false) call below, so the system is turned on again
    // before that call returns.
    hook->onUp = [this] { events->SetEnabled(true); };
    host->Step();
    Touch(TouchPhase::Began, {150, 150});
    events->SetEnabled(false);  // lets the finger go; the release handler switches it on again
    // No host step lies between, so the release was delivered during the call itself.
    EXPECT_EQ(hook->ups, 1);
    EXPECT_TRUE(events->enabled());
    EXPECT_EQ(EventSystem::current(), events) << "an enabled system is routing again";
    // The finger that was let go early still has to lift. Neither that nor the nested enabling may
    // disturb the tap that follows.
    Touch(TouchPhase::Ended, {150, 150});
    MakeButton("A", {300, 100, 100, 100});
    host->Step();
    Tap({350, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"A"});
}

TEST_F(EventSystemTest, EventSystemDestroyedByAReleaseHandlerWhileSwitchingOff) {
    PointerHook* first = MakeHook("First", {100, 100, 100, 100});
    PointerHook* second = MakeHook("Second", {300, 100, 100, 100});
    // The handlers hold this reference instead of the raw events pointer, because both run and the
    // first one already destroys the object.
    const Ref<SceneObject> system = events->sceneObject();
    first->onUp = second->onUp = [system] { DestroyImmediate(system.Get()); };
    host->Step();
    // Both touches are queued before a single step, so two fingers are held on two hooks when the
    // system is switched off.
    Input::QueueTouch(0, TouchPhase::Began, {150, 150});
    Input::QueueTouch(1, TouchPhase::Began, {350, 150});
    host->Step();
    // The first release destroys the system while it is still letting fingers go, and the second
    // finger must get its release all the same.
    events->SetEnabled(false);
    EXPECT_EQ(first->ups + second->ups, 2) << "each finger is let go once, the system gone or not";
    EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(EventSystemTest, PressedObjectDestroyedByItsDownHandler) {
    PointerHook* hook = MakeHook("Hook", {100, 100, 100, 100});
    SceneObject* hooked = hook->sceneObject();
    // The object vanishes while its own press is being dispatched, so the system is left holding a
    // finger whose target is gone.
    hook->onDown = [hooked] { DestroyImmediate(hooked); };
    MakeButton("A", {300, 100, 100, 100});
    host->Step();
    Touch(TouchPhase::Began, {150, 150});
    // The move and release arrive for that missing target and must pass without harm.
    Touch(TouchPhase::Moved, {160, 150});
    Touch(TouchPhase::Ended, {160, 150});
    EXPECT_EQ(SceneObject::Find("Hook"), nullptr);
    Tap({350, 150});
    EXPECT_EQ(clicked, std::vector<std::string>{"A"}) << "the next press is routed as usual";
}

}  // namespace
