/*
 * Checks that a run leaves nothing in process-wide state for the next run in the same process. One
 * helper fills that state through a live world and another asserts its start values; each test
 * lets a host or a run end between the two. What differs from run to run, such as the screen's
 * size, and what shows only once a world steps, such as a queued touch, is checked in the tests
 * themselves.
 */
#include "engine/host/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ads/ad_network.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/host/device_attitude.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"
#include "engine/platform/screen.h"
#include "engine/render/graphics_device.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

/// Leaves behind what a world's objects and a host put into process-wide state: an enabled
/// button on a canvas that has been drawn, an event system, a banner with a request, a queued
/// touch, a quit request, a master volume and a screen size.
void DirtyEveryProcessWideState() {
    // A world must be live here, since the objects are made in it and are meant to go with it.
    RectTransform* canvas = ui_test::MakeRect("Canvas", nullptr);
    canvas->sceneObject()->AddComponent<Canvas>();
    RectTransform* button = ui_test::MakeRect("Button", canvas->sceneObject());
    button->sceneObject()->AddComponent<Image>();
    button->sceneObject()->AddComponent<Button>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Runs after the canvas and its button exist, so that there is something to draw: the callers
    // require a batch count above zero.
    UiRenderer::Instance().BuildDrawLists();
    BannerView::Create("unit", AdSize(320, 50), 0, 0)->LoadAd(AdRequest::Builder().Build());
    // Queued but not stepped, so the touch is still waiting when the run ends. Left in the queue,
    // it would reach the next run's first step.
    Input::QueueTouch(0, TouchPhase::Began, {1, 1});
    Application::Quit();
    // The volume and the size below are chosen to differ from every start value checked later (1
    // for the volume, 540 or 720 for the width), so a missing reset can't go unnoticed.
    AudioListener::SetVolume(0.25f);
    Screen::SetSize(100, 200);
}

// Uses EXPECT throughout, so one call reports all the state that leaked; the text says at which
// moment.
void ExpectStartState(const std::string& when) {
    EXPECT_TRUE(Selectable::allSelectables().empty()) << when;
    EXPECT_TRUE(Canvas::activeCanvases().empty()) << when;
    EXPECT_EQ(EventSystem::current(), nullptr) << when;
    EXPECT_EQ(UiRenderer::Instance().batchCount(), 0) << when;
    EXPECT_TRUE(AdNetwork::liveBanners().empty()) << when;
    EXPECT_TRUE(AdNetwork::requests().empty()) << when;
    EXPECT_FALSE(Application::quitRequested()) << when;
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1) << when;
}

TEST(Runtime, NothingOfOneTestHostReachesTheNext) {
    {
        testing_support::TestHost first;
        DirtyEveryProcessWideState();
        // Proves that the state was really dirtied. Without this, the checks after the host would
        // also pass if the helper had done nothing.
        ASSERT_EQ(Selectable::allSelectables().size(), 1u);
        ASSERT_GT(UiRenderer::Instance().batchCount(), 0);
    }
    // Checked before the next host exists, so the first one's end must have done the clearing; a
    // reset made only at the next start would not be enough.
    ExpectStartState("after the host");
    EXPECT_EQ(Screen::width(), 540) << "the screen is back to its start";
    testing_support::TestHost second;
    ExpectStartState("in the next host");
    // A leftover touch shows only when a step takes it from the queue, so the count is read after
    // one.
    second.Step();
    EXPECT_EQ(Input::touchCount(), 0) << "the first host's touch is not delivered";
}

// Plain options for a run with folders of its own, so that nothing stored on disk passes from one
// run to another.
HostOptions RunIn(const std::filesystem::path& dir) {
    HostOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataDir = dir / "data";
    o.configDir = dir / "config";
    o.assets = OSTRELLE_SOURCE_ASSETS;
    return o;
}

TEST(Runtime, TwoRunsInOneProcessTheSecondSeesNothingOfTheFirst) {
    const testing_support::TemporaryFolder dir("state");
    std::string error;
    {
        // Each option set here differs from what the second run uses, 300x400 against 720x1280 for
        // example, so a value carried over is seen below.
        HostOptions o = RunIn(dir / "first");
        o.width = 300;
        o.height = 400;
        o.safeArea = Rect(0, 20, 300, 360);
        o.language = "ja";
        o.camera = "synthetic";
        o.assets = OSTRELLE_TEST_FIXTURES "/paint";
        auto first = Runtime::Create(o, nullptr, error);
        ASSERT_NE(first, nullptr) << error;
        DirtyEveryProcessWideState();
        Input::SetAttitude(Quaternion(0, 0, 0, 1));
        // The failed load and the failure reported next raise two counters that the second run
        // must find at 0.
        EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene"));
        Resources::ReportRequiredAssetFailure("a required asset failed in the first run");
        CameraCapture::SetSource("device:3");
        Application::SetUrlObserver([](const std::string&) {});
        ASSERT_EQ(Selectable::allSelectables().size(), 1u);
        ASSERT_GT(UiRenderer::Instance().batchCount(), 0);
        ASSERT_EQ(Application::systemLanguage(), SystemLanguage::Japanese);
    }
    // Made between the runs, with no world to hold it (an instance asked for too late).
    Ref<SceneObject> between;
    {
        // Captures what the log says while an object is made with no world to hold it.
        LogCapture quiet;
        between = SceneObject::Create("Between runs");
    }
    // The object must still be alive here. Only then does its absence after Create show that
    // starting the second run released it.
    ASSERT_TRUE(between);
    auto second = Runtime::Create(RunIn(dir / "second"), nullptr, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_FALSE(between) << "an object made between the runs is not the second's";
    ExpectStartState("in the second run");
    EXPECT_EQ(Screen::width(), 720);
    // The second run sets no safe area, so it is the whole screen and not the first run's inset
    // one.
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 720, 1280));
    EXPECT_EQ(GraphicsDevice::Current().screenWidth(), 720) << "the device's screen is the run's";
    EXPECT_EQ(Application::languageOverride(), std::nullopt);
    EXPECT_EQ(Application::dataDir(), dir / "second" / "data");
    EXPECT_EQ(Resources::root(), std::filesystem::path(OSTRELLE_SOURCE_ASSETS));
    EXPECT_EQ(SceneManager::loadFailures(), 0);
    EXPECT_EQ(Resources::requiredAssetFailures(), 0);
    EXPECT_EQ(CameraCapture::source(), "auto");
    EXPECT_EQ(Input::gyro().attitude(), DeviceAttitude::kUpright);
    EXPECT_TRUE(AudioSystem::isRunning());
    EXPECT_TRUE(SceneManager::repeatableLoads());
    ASSERT_NE(PersistentStore::Current(), nullptr);
    second->world().Step(1.0f / 60);
    EXPECT_EQ(Input::touchCount(), 0) << "the first run's touch is not delivered";
    // Dirtied once more because no run follows: after the reset below only the end of a run can
    // have cleared the state, with no later start to hide a gap.
    DirtyEveryProcessWideState();
    second.reset();
    ExpectStartState("after the second run");
    EXPECT_EQ(PersistentStore::Current(), nullptr);
    EXPECT_FALSE(AudioSystem::isRunning());
}

}  // namespace
