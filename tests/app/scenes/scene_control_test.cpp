/*
 * Drives SceneControl through swaps, adds and removals of small fixture scenes and checks the
 * state it leaves behind. The fixture loads "Old"; a test then starts an operation, steps the host
 * until IsLoading() is false, and looks at the loaded scenes, the added-scene list, the event
 * systems, the audio listeners and the options. Input goes off inside the starting call and has to
 * come back on however the operation ends. Options last for one operation, so tests often set one
 * away from its default to make the reset visible. Hooks report through a HookRecord that belongs
 * to the test.
 */
#include "app/scenes/scene_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_types.h"
#include "tests/support/test_host.h"

using engine::SceneHandle;
using engine::SceneManager;
using engine::SceneObject;

// Lets the tests call the two listener searches directly, with no swap or add around them. It
// stands outside the unnamed namespace, so a declaration in another file can refer to this same
// type.
struct SceneControlTestAccess {
    static void DisableAudioListener() { SceneControl::DisableAudioListener(); }
    static void DisableAudioListener(const SceneHandle& s) {
        SceneControl::DisableAudioListener(s);
    }
};

namespace {

// Makes the scenes_control folder the asset root, so that scene names such as "Old" and "Broken"
// resolve to the fixture scenes there.
testing_support::TestHostOptions FixtureAssets() {
    testing_support::TestHostOptions o;
    o.assets = std::filesystem::path(OSTRELLE_TEST_FIXTURES) / "scenes_control";
    return o;
}

/// What a BetweenNewAndOld hook saw when it ran.
struct HookRecord {
    // Raised when the coroutine body starts, while finished is set after its last wait; a hook cut
    // off midway leaves 1 and false.
    int calls = 0;
    int oldId = 0;
    int newId = 0;
    std::string newName;
    bool oldValid = false;
    bool newValid = false;
    // Starts as true so that a test expecting false cannot pass when the hook did not run.
    bool newLoaded = true;
    bool newIsItself = false;     // a copy of the handle compares equal
    bool newIsNotTheOld = false;  // and it is not the old scene
    // Outlives the hook, so that a test can compare it with Current() once the swap is over.
    SceneHandle newScene;
    size_t oldRoots = 0;
    bool newRootsPresent = false;
    // How many frames the hook holds the swap up; a larger number gives a test time to look around
    // while the hook is running.
    int framesToRun = 1;
    bool finished = false;
};

// The handles are taken by value because a coroutine copies its parameters into its frame;
// references could dangle after the first co_await. The record is a plain pointer and has to
// outlive the coroutine. All that is seen is written before the first wait, so it shows the moment
// the hook began.
engine::Routine RecordingHook(HookRecord* rec, SceneHandle oldScene, SceneHandle newScene) {
    ++rec->calls;
    rec->oldId = oldScene.id();
    rec->newId = newScene.id();
    rec->newName = newScene.name();
    rec->oldValid = oldScene.IsValid();
    rec->newValid = newScene.IsValid();
    rec->newLoaded = newScene.isLoaded();
    // A second handle makes the equality check go through two separate objects rather than one
    // compared with itself.
    const SceneHandle copy = newScene;
    rec->newIsItself = copy == newScene;
    rec->newIsNotTheOld = newScene != oldScene;
    rec->newScene = newScene;
    rec->oldRoots = oldScene.GetRootGameObjects().size();
    rec->newRootsPresent = SceneObject::Find("NewRoot") != nullptr;
    for (int i = 0; i < rec->framesToRun; ++i) co_await engine::NextFrame();
    rec->finished = true;
}

// The lambda is not a coroutine itself: it passes the record's address on and returns the routine,
// so the running hook does not depend on the lambda's captures. The record must still be alive
// when the routine ends.
SceneControl::BetweenNewAndOldHook Hook(HookRecord& rec) {
    return [&rec](SceneHandle o, SceneHandle n) { return RecordingHook(&rec, o, n); };
}

// Null when there is no such object or it has no event system. Tests that dereference the result
// directly rely on the scene being loaded; InputOn() covers the null case.
engine::EventSystem* EventsOf(const std::string& object) {
    SceneObject* o = SceneObject::Find(object);
    return o ? o->GetComponent<engine::EventSystem>() : nullptr;
}

/// Whether the event system on that object exists and is on.
bool InputOn(const std::string& object) {
    engine::EventSystem* events = EventsOf(object);
    return events && events->enabled();
}

// Searches the children too, because a camera's listener may sit on a child object, as it does for
// "SideCamera".
engine::AudioListener* ListenerOf(const std::string& object) {
    SceneObject* o = SceneObject::Find(object);
    return o ? o->GetComponentInChildren<engine::AudioListener>() : nullptr;
}

// The defaults are no hook and all four switches on. Tests call this after an operation to see
// that the options were reset, so a changed default must be changed here as well.
bool OptionsAreDefaults(const SceneControl& c) {
    return !c.BetweenNewAndOld && c.FinallySceneActivate && c.FinallyAddSceneRemove &&
           c.AutoListenerDisable && c.AutoEventSystemDisable;
}

class SceneControlTest : public ::testing::Test {
protected:
    // The host is built before the body runs, since registering and loading need its world.
    // Component types are registered before the load because a scene with an unknown component
    // type fails to go live. EXPECT is used here because ASSERT returns from the function, which a
    // constructor does not allow.
    SceneControlTest() : host(FixtureAssets()) {
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::RegisterAudioTypes();
        RegisterSceneControlTypes();
        EXPECT_TRUE(SceneManager::LoadScene("Old"));
        host.Step();
    }

    // Asks for the instance at each use instead of keeping a pointer, because some tests destroy
    // the controller and Instance() then makes another.
    SceneControl& control() { return *SceneControl::Instance(); }
    // False means the frames ran out. True means only that nothing is running any more: a load
    // that failed ends idle as well, so callers check the scenes afterwards.
    bool WaitIdle(int frames = 300) {
        return host.RunUntil([] { return !SceneControl::Instance()->IsLoading(); }, frames);
    }
    // A failed ASSERT in here leaves this helper, not the test that called it, so the test body
    // still goes on.
    void Add(const std::string& name) {
        control().AddScene(name);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(SceneManager::GetSceneByName(name).IsValid());
    }

    testing_support::TestHost host;
};

TEST_F(SceneControlTest, InstanceIsOneHiddenPersistentObject) {
    SceneControl* first = SceneControl::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "SceneControl");
    EXPECT_EQ(first->sceneObject()->hideFlags(), 61);
    EXPECT_EQ(first->sceneObject()->scene(), host.world().persistentScene());
    EXPECT_EQ(first->Current().name(), "Old");
    EXPECT_EQ(SceneControl::Instance(), first);

    // With its object gone, the next Instance() builds a new controller with an empty list and the
    // loaded scene as its current one. The two pointers are not compared, as the new object may
    // lie at the old address.
    engine::DestroyImmediate(first->sceneObject());
    SceneControl* second = SceneControl::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->AddList().empty());
    EXPECT_EQ(second->Current().name(), "Old");
}

TEST_F(SceneControlTest, DefaultSwapEndsOnTheNewSceneWithEverythingElseGone) {
    Add("Extra");
    Add("Extra2");
    ASSERT_EQ(control().AddList().size(), 2u);

    // Taken before the swap, because once input is off current() no longer returns it.
    engine::EventSystem* inCharge = engine::EventSystem::current();
    ASSERT_NE(inCharge, nullptr);
    control().SwapScene("New");
    // The first step runs inside the call: input is already off.
    EXPECT_TRUE(control().IsLoading());
    // The pointer is still good here: no frame has run since the call, so the old scene and its
    // event system are still loaded.
    EXPECT_FALSE(inCharge->enabled());
    ASSERT_TRUE(WaitIdle());

    const SceneHandle now = SceneManager::GetSceneByName("New");
    ASSERT_TRUE(now.IsValid());
    EXPECT_EQ(SceneManager::GetActiveScene(), now);
    EXPECT_EQ(control().Current(), now);
    EXPECT_FALSE(SceneManager::GetSceneByName("Old").IsValid());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra2").IsValid());
    // The list has to be emptied along with the unloads, or it would hold handles to scenes that
    // are gone.
    EXPECT_TRUE(control().AddList().empty());
    EXPECT_TRUE(OptionsAreDefaults(control()));
    ASSERT_NE(EventsOf("NewEvents"), nullptr);
    EXPECT_TRUE(EventsOf("NewEvents")->enabled());
    EXPECT_EQ(engine::EventSystem::current(), EventsOf("NewEvents"));
    // The listener switched off was the old main camera's, while both scenes were loaded.
    ASSERT_NE(ListenerOf("NewCamera"), nullptr);
    EXPECT_TRUE(ListenerOf("NewCamera")->enabled());
}

TEST_F(SceneControlTest, OptionsGovernOnlyTheSwapTheyWereSetFor) {
    Add("Extra");
    // Two options are set so that the test sees one take effect and both return to their defaults.
    control().FinallyAddSceneRemove = false;
    control().AutoEventSystemDisable = false;
    control().SwapScene("New");
    ASSERT_TRUE(WaitIdle());
    // Kept for this swap.
    EXPECT_TRUE(SceneManager::GetSceneByName("Extra").IsValid());
    // The kept scene stays in the list, which is what lets the second swap below find it and
    // unload it.
    ASSERT_EQ(control().AddList().size(), 1u);
    EXPECT_EQ(control().AddList()[0].name(), "Extra");
    EXPECT_TRUE(OptionsAreDefaults(control()));

    // The next swap sees the defaults again and takes the added scene with it.
    control().SwapScene("Old");
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    EXPECT_TRUE(control().AddList().empty());
    EXPECT_EQ(control().Current().name(), "Old");
}

TEST_F(SceneControlTest, HookSetThroughThePropertyRunsAndAnEmptyOneClearsIt) {
    HookRecord rec;
    control().BetweenNewAndOld = Hook(rec);
    control().SwapScene("New");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(rec.calls, 1);
    EXPECT_TRUE(rec.finished);

    HookRecord unused;
    // The property is set first and then an explicit null is passed: the argument wins, so this
    // hook must not run. The one-argument call above left the property in force.
    control().BetweenNewAndOld = Hook(unused);
    control().SwapScene("Old", nullptr);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(unused.calls, 0);
    EXPECT_EQ(control().Current().name(), "Old");
}

TEST_F(SceneControlTest, HookSeesOldSceneFirstAndTheNewOneHeldBack) {
    // Read before the swap, since afterwards the active scene is the new one.
    const int oldId = SceneManager::GetActiveScene().id();
    HookRecord rec;
    // Five frames keep the hook running across the two steps taken below, so the checks there fall
    // while it is still waiting.
    rec.framesToRun = 5;
    control().SwapScene("New", Hook(rec));
    EXPECT_TRUE(host.RunUntil([&] { return rec.calls == 1; }));
    // While the hook runs the new scene is loaded but not live and the old one is intact.
    host.Step(2);
    // Looking the scene up by name finds nothing while it is held back, although the handle given
    // to the hook is already valid.
    EXPECT_FALSE(SceneManager::GetSceneByName("New").IsValid());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(rec.oldId, oldId);
    EXPECT_TRUE(rec.oldValid);
    // The fixture's "Old" scene has three root objects; all three must still be there when the
    // hook starts.
    EXPECT_EQ(rec.oldRoots, 3u);
    // The held-back scene is there to check and compare, just not loaded yet.
    EXPECT_TRUE(rec.newValid);
    EXPECT_FALSE(rec.newLoaded);
    EXPECT_TRUE(rec.newIsItself);
    EXPECT_TRUE(rec.newIsNotTheOld);
    EXPECT_EQ(rec.newName, "New");
    EXPECT_FALSE(rec.newRootsPresent);
    EXPECT_TRUE(rec.finished);
    EXPECT_EQ(control().Current().name(), "New");
    EXPECT_EQ(rec.newScene, control().Current())
        << "the scene handed to the hook is the one that went live";
}

TEST_F(SceneControlTest, WithoutHeldActivationTheHookSeesTheNewSceneLive) {
    HookRecord rec;
    control().SwapScene("New", Hook(rec), false);
    EXPECT_TRUE(control().IsLoading());
    // Read straight after the call, with no frame between: the old event system is already off and
    // the new scene has not brought its own yet.
    EXPECT_EQ(engine::EventSystem::current(), nullptr);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(rec.calls, 1);
    EXPECT_TRUE(rec.newValid);
    EXPECT_TRUE(rec.newRootsPresent);
    EXPECT_TRUE(rec.oldValid);
    EXPECT_EQ(control().Current().name(), "New");
    // The switch passed as an argument is reset like one set through the property.
    EXPECT_TRUE(OptionsAreDefaults(control()));
    EXPECT_TRUE(EventsOf("NewEvents")->enabled());
}

// The passes share one world. The first goes from "Old" to "New" with activation held, the second
// from "New" back to "Old" without, so the three roots counted in the second pass are those of
// "New".
TEST_F(SceneControlTest, OldRootsGoAtOnceOnlyWithHeldActivation) {
    struct Case {
        bool finallySceneActivate;
        size_t oldRootsWhenNewIsLive;
    };
    for (const Case c : {Case{true, 0}, Case{false, 3}}) {
        SCOPED_TRACE(c.finallySceneActivate);
        const SceneHandle old = SceneManager::GetActiveScene();
        const std::string from = old.name();
        const std::string to = from == "Old" ? "New" : "Old";
        control().SwapScene(to, nullptr, c.finallySceneActivate);
        // Stops at the first frame in which the new scene can be found by name; a later look could
        // miss the old scene, which is about to be unloaded.
        ASSERT_TRUE(host.RunUntil([&] { return SceneManager::GetSceneByName(to).IsValid(); }));
        // The frame the new scene went live: the old one is still loaded.
        ASSERT_TRUE(old.IsValid());
        // With held activation the old scene is an empty shell by now: its handle is valid but its
        // roots are gone. Without it, all three are left until the unload.
        EXPECT_EQ(old.GetRootGameObjects().size(), c.oldRootsWhenNewIsLive);
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(old.IsValid());
    }
}

TEST_F(SceneControlTest, AllRemoveSceneWithNothingAddedEndsInsideTheCall) {
    // A value away from its default, so that the check below proves the reset also happens when
    // there is nothing to do.
    control().FinallySceneActivate = false;
    control().AllRemoveScene();
    EXPECT_FALSE(control().IsLoading());
    EXPECT_TRUE(OptionsAreDefaults(control()));
    EXPECT_TRUE(EventsOf("OldEvents")->enabled());
}

TEST_F(SceneControlTest, AllRemoveSceneUnloadsEveryAddedScene) {
    Add("Extra");
    Add("Extra2");
    control().AllRemoveScene();
    // Unlike the call with nothing added, this one has unloads to wait for and goes on past the
    // call.
    EXPECT_TRUE(control().IsLoading());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra2").IsValid());
    EXPECT_TRUE(control().AddList().empty());
    EXPECT_TRUE(SceneManager::GetSceneByName("Old").IsValid());
}

TEST_F(SceneControlTest, AddingAnAddedSceneAgainLoadsNothing) {
    Add("Extra");
    const int scenes = SceneManager::sceneCount();
    control().AutoListenerDisable = false;
    control().AddScene("Extra");
    EXPECT_FALSE(control().IsLoading());
    EXPECT_TRUE(OptionsAreDefaults(control()));
    // No load should be running, so a few frames are stepped to let a stray one show up in the
    // scene count.
    host.Step(5);
    EXPECT_EQ(SceneManager::sceneCount(), scenes);
    EXPECT_EQ(control().AddList().size(), 1u);
}

TEST_F(SceneControlTest, AddSwitchesOffTheAddedScenesListenerAndGivesInputBack) {
    // Safe to keep across the operation, because adding a scene leaves "Old" and its objects
    // loaded.
    engine::EventSystem* oldEvents = EventsOf("OldEvents");
    control().AddScene("Extra");
    EXPECT_TRUE(control().IsLoading());
    EXPECT_FALSE(oldEvents->enabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(oldEvents->enabled());
    EXPECT_FALSE(ListenerOf("ExtraCamera")->enabled());
    EXPECT_TRUE(ListenerOf("OldCamera")->enabled());
    ASSERT_EQ(control().AddList().size(), 1u);
    EXPECT_EQ(control().AddList()[0], SceneManager::GetSceneByName("Extra"));
}

TEST_F(SceneControlTest, RemoveSceneRemovesExactlyThatEntry) {
    Add("Extra");
    Add("Extra2");
    control().RemoveScene("Extra");
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    ASSERT_EQ(control().AddList().size(), 1u);
    EXPECT_EQ(control().AddList()[0].name(), "Extra2");
}

TEST_F(SceneControlTest, RemoveSceneOfASceneNotAddedDoesNothing) {
    control().AutoEventSystemDisable = false;
    // "Old" is loaded and current but is not in the added list; being loaded is not enough for
    // RemoveScene() to take it away.
    control().RemoveScene("Old");
    EXPECT_FALSE(control().IsLoading());
    EXPECT_TRUE(OptionsAreDefaults(control()));
    host.Step(3);
    EXPECT_TRUE(SceneManager::GetSceneByName("Old").IsValid());
}

TEST_F(SceneControlTest, SwapToAMissingSceneGivesInputBack) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        // Made anew in each pass, so that the second pass cannot match the message logged by the
        // first.
        engine::LogCapture cap;
        control().AutoListenerDisable = false;
        control().SwapScene("Missing", nullptr, held);
        // Input goes off before the load is known to fail, which is why the failure path has to
        // switch it back on.
        EXPECT_FALSE(EventsOf("OldEvents")->enabled());
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(
            cap.Contains("SceneControl::SwapSceneRoutin(): scene 'Missing' could not be loaded"));
        EXPECT_TRUE(EventsOf("OldEvents")->enabled());
        EXPECT_EQ(control().Current().name(), "Old");
        EXPECT_EQ(SceneManager::GetActiveScene().name(), "Old");
        EXPECT_TRUE(OptionsAreDefaults(control()));
    }
}

TEST_F(SceneControlTest, AddOfAMissingSceneGivesInputBack) {
    engine::LogCapture cap;
    control().AddScene("Missing");
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(EventsOf("OldEvents")->enabled());
    EXPECT_TRUE(control().AddList().empty());
}

TEST_F(SceneControlTest, SwapStoppedMidwayGivesInputBack) {
    control().SwapScene("New");
    ASSERT_FALSE(EventsOf("OldEvents")->enabled());
    host.Step();
    // Deactivating the object ends the running swap. The checks follow with no frame between, so
    // the clean-up must happen inside this call.
    control().sceneObject()->SetActive(false);
    EXPECT_FALSE(control().IsLoading());
    EXPECT_TRUE(EventsOf("OldEvents")->enabled());
    EXPECT_TRUE(OptionsAreDefaults(control()));
}

TEST_F(SceneControlTest, HeldBackSceneHandedToTheHookIsTheOneThatGoesLive) {
    HookRecord rec;
    control().SwapScene("New", Hook(rec));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(rec.calls, 1);
    EXPECT_EQ(rec.newName, "New");
    EXPECT_NE(rec.newId, 0);
    EXPECT_EQ(rec.newId, control().Current().id());
    // Builds a handle from the bare number kept by the hook, which shows that the scene's id does
    // not change when it goes live.
    EXPECT_TRUE(SceneHandle(rec.newId).IsValid()) << "the same handle is valid once live";
}

TEST_F(SceneControlTest, SwapToASceneThatFailsToGoLiveKeepsTheOldScene) {
    // Broken.json parses, but one of its components is of an unknown type: with activation
    // held back the failure shows only when the scene is made live, after the hook.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        // Gives each pass an added scene, to show that a failed swap does not carry out the
        // removal of added scenes.
        Add("Extra");
        const SceneHandle old = SceneManager::GetActiveScene();
        engine::LogCapture cap;
        HookRecord rec;
        control().SwapScene("Broken", Hook(rec), held);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(cap.Contains("SceneControl::SwapSceneRoutin(): scene 'Broken'")) << held;
        EXPECT_TRUE(old.IsValid());
        EXPECT_EQ(old.GetRootGameObjects().size(), 3u) << "the old scene's objects are kept";
        EXPECT_EQ(control().Current(), old);
        EXPECT_EQ(SceneManager::GetActiveScene(), old);
        EXPECT_TRUE(InputOn("OldEvents"));
        EXPECT_EQ(engine::EventSystem::current(), EventsOf("OldEvents"));
        EXPECT_TRUE(ListenerOf("OldCamera") && ListenerOf("OldCamera")->enabled())
            << "no listener is switched off";
        EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
        ASSERT_EQ(control().AddList().size(), 1u) << "the added scenes stay";
        EXPECT_TRUE(control().AddList()[0].IsValid());
        EXPECT_TRUE(OptionsAreDefaults(control()));

        // The controller is usable afterwards.
        control().AllRemoveScene();
        ASSERT_TRUE(WaitIdle());
        // A full swap there and back shows that the failure left nothing stuck, and puts "Old" in
        // charge again for the second pass. The added scene was removed just before, so that pass
        // can add it afresh.
        control().SwapScene("New");
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(control().Current().name(), "New");
        control().SwapScene("Old");
        ASSERT_TRUE(WaitIdle());
    }
}

TEST_F(SceneControlTest, DisablingTheControllerLetsTheSwapGoOn) {
    control().SwapScene("New");
    host.Step();
    // Disabling the component differs from deactivating its object: the running swap goes on, so
    // input must not be given back yet.
    control().SetEnabled(false);
    EXPECT_TRUE(control().IsLoading());
    EXPECT_FALSE(InputOn("OldEvents")) << "input stays off while the swap runs";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(control().Current().name(), "New");
    EXPECT_TRUE(InputOn("NewEvents"));
}

// Each way of stopping runs in a fresh world: a stopped swap leaves its load of "New"
// running in the background, and how far it got depends on the machine's load.
struct StopCase {
    // Also used as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    // May destroy the controller it is given; the reference must not be used after the call.
    std::function<void(SceneControl&)> stop;
};

class SceneControlStopTest : public SceneControlTest,
                             public ::testing::WithParamInterface<StopCase> {};

TEST_P(SceneControlStopTest, SwapEndedByItsObjectGivesInputBack) {
    // Good until stop() runs. In two of the cases the controller is destroyed there, so the last
    // check asks Instance() again.
    SceneControl* running = &control();
    running->SwapScene("New");
    host.Step();
    ASSERT_FALSE(InputOn("OldEvents"));
    GetParam().stop(*running);
    EXPECT_TRUE(InputOn("OldEvents"));
    // Gives the load left behind some frames in which it could wrongly bring "New" to life.
    host.Step(5);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Old");
    EXPECT_FALSE(SceneControl::Instance()->IsLoading());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, SceneControlStopTest,
    ::testing::Values(
        StopCase{"destroyed", [](SceneControl& c) { engine::DestroyImmediate(c.sceneObject()); }},
        StopCase{"component_destroyed", [](SceneControl& c) { engine::DestroyImmediate(&c); }},
        StopCase{"disabled_then_deactivated",
                 [](SceneControl& c) {
                     // Disabling alone would let the swap go on; the deactivation after it must
                     // end the swap even though the component is already off.
                     c.SetEnabled(false);
                     c.sceneObject()->SetActive(false);
                 }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.what); });

// Changes the controller's hook after SwapScene() has returned but before the hook is due, and
// expects the one passed at the start to run once and the other not at all.
TEST_F(SceneControlTest, TheSwapRunsTheHookItStartedWith) {
    struct Case {
        const char* what;
        std::function<void(SceneControl&, HookRecord&)> meanwhile;
    };
    const Case cases[] = {
        {"the caller sets another hook",
         [](SceneControl& c, HookRecord& other) { c.BetweenNewAndOld = Hook(other); }},
        {"the caller clears the hook",
         [](SceneControl& c, HookRecord&) { c.BetweenNewAndOld = nullptr; }},
        // An operation that ends inside its call resets the options, the hook included.
        {"another operation resets the options",
         [](SceneControl& c, HookRecord&) { c.AllRemoveScene(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one world and each ends on the other scene, so the target alternates:
        // "New", "Old", "New".
        const std::string to = SceneManager::GetActiveScene().name() == "Old" ? "New" : "Old";
        // Both records live for one pass of the loop, so the pass must not end while a hook could
        // still write to them; the wait below includes started.finished for that.
        HookRecord started, other;
        control().SwapScene(to, Hook(started));
        c.meanwhile(control(), other);
        ASSERT_TRUE(
            host.RunUntil([&] { return control().Current().name() == to && started.finished; }));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(started.calls, 1);
        EXPECT_EQ(other.calls, 0);
    }
}

TEST_F(SceneControlTest, ListenerSearchFallsBackToAnyCamera) {
    // Main camera without a listener; the side camera's child carries one.
    ASSERT_TRUE(SceneManager::LoadScene("Quiet", engine::LoadSceneMode::Additive));
    host.Step();
    // With the old camera off, the additive scene's camera becomes the main one, which the next
    // check confirms before the search is tried.
    SceneObject::Find("OldCamera")->SetActive(false);
    ASSERT_EQ(engine::Camera::main()->objectName(), "QuietCamera");
    SceneControlTestAccess::DisableAudioListener();
    EXPECT_FALSE(ListenerOf("SideCamera")->enabled());

    // No main camera at all: the first enabled camera with a listener.
    ListenerOf("SideCamera")->SetEnabled(true);
    SceneObject::Find("QuietCamera")->SetActive(false);
    ASSERT_EQ(engine::Camera::main(), nullptr);
    SceneControlTestAccess::DisableAudioListener();
    EXPECT_FALSE(ListenerOf("SideCamera")->enabled());
}

TEST_F(SceneControlTest, ListenerSearchInASceneTakesTheFirstRootWithOne) {
    ASSERT_TRUE(SceneManager::LoadScene("Quiet", engine::LoadSceneMode::Additive));
    host.Step();
    SceneControlTestAccess::DisableAudioListener(SceneManager::GetSceneByName("Quiet"));
    EXPECT_FALSE(ListenerOf("SideCamera")->enabled());
    // The search is confined to the scene it is given, so the listener of the other loaded scene
    // stays on.
    EXPECT_TRUE(ListenerOf("OldCamera")->enabled());
    // An invalid scene is ignored.
    SceneControlTestAccess::DisableAudioListener(SceneHandle());
    EXPECT_TRUE(ListenerOf("OldCamera")->enabled());
}

}  // namespace
