/*
 * Checks that process-wide engine state does not leak from one host or runtime into the next. One
 * helper dirties the shared registries and settings, another expects their start values, and the
 * tests put the end of a host, a world or a runtime between the two. The dirtying helper needs a
 * live world for its objects, so it runs only while one exists.
 */
#include "engine/host/engine_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ads/ad_network.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/world.h"
#include "engine/host/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

/// Leaves behind what a world's objects and a host put into process-wide state: an enabled
/// button on a canvas that has been drawn, an event system, a banner with a request, a queued
/// touch, a quit request, a master volume and a screen size.
void DirtyEveryProcessWideState() {
    // The order matters: the button needs the canvas as its parent, and the draw lists are built
    // once the image is there, so that a batch is left behind.
    RectTransform* canvas = ui_test::MakeRect("Canvas", nullptr);
    canvas->sceneObject()->AddComponent<Canvas>();
    RectTransform* button = ui_test::MakeRect("Button", canvas->sceneObject());
    button->sceneObject()->AddComponent<Image>();
    button->sceneObject()->AddComponent<Button>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    UiRenderer::Instance().BuildDrawLists();
    BannerView::Create("unit", AdSize(320, 50), 0, 0)->LoadAd(AdRequest::Builder().Build());
    Input::QueueTouch(0, TouchPhase::Began, {1, 1});
    Application::Quit();
    AudioListener::SetVolume(0.25f);
    Screen::SetSize(100, 200);
}

// Screen size and touches are left to the callers: a runtime applies its own size, and a queued
// touch shows only after a frame has begun.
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

TEST(EngineState, NothingOfOneTestHostReachesTheNext) {
    {
        testing_support::TestHost first;
        DirtyEveryProcessWideState();
        // Proves that the dirtying took effect; without it the checks after the host could pass on
        // state that was never changed.
        ASSERT_EQ(Selectable::allSelectables().size(), 1u);
        ASSERT_GT(UiRenderer::Instance().batchCount(), 0);
    }
    ExpectStartState("after the host");
    EXPECT_EQ(Screen::width(), 540) << "the screen is back to its start";
    testing_support::TestHost second;
    ExpectStartState("in the next host");
    // Queued touches are delivered when a frame begins, so a leftover one would appear in this
    // step.
    second.Step();
    EXPECT_EQ(Input::touchCount(), 0) << "the first host's touch is not delivered";
}

TEST(EngineState, TheRuntimeStartsAndEndsItsWorldClean) {
    // mkdtemp writes the unique name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/ostrelle-state-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    HostOptions options;
    options.headless = true;
    options.width = 720;
    options.height = 1280;
    options.dataDir = dir / "data";
    options.configDir = dir / "config";
    options.assets = OSTRELLE_SOURCE_ASSETS;
    {
        // The world ends with this block, but the settings outlive it, so creating the runtime has
        // to clear them.
        World previous;  // a world of an earlier run in this process, ended without a reset
        DirtyEveryProcessWideState();
    }
    std::string error;
    auto runtime = Runtime::Create(options, nullptr, error);
    ASSERT_NE(runtime, nullptr) << error;
    ExpectStartState("when the runtime begins");
    // 720 can come only from the options: the start width is 540 and the dirtied one 100. The
    // reset therefore has to run before the options are applied.
    EXPECT_EQ(Screen::width(), 720) << "the runtime's own settings apply over the reset";
    DirtyEveryProcessWideState();
    // Destroys the runtime, which must clear the state dirtied during its life.
    runtime.reset();
    ExpectStartState("after the runtime");
    std::filesystem::remove_all(dir);
}

}  // namespace
