/*
 * Starts the engine's runtime headless over a data folder and lets a test drive it by hand. Input
 * methods only queue touches and keys or set the attitude; frames run only in Step, which RunUntil
 * also goes through, so a test queues input first and steps afterwards. Touch positions reach the
 * engine counted from the bottom of the screen, while Tap takes them from the top.
 */
#include "tests/support/test_host.h"

#include <cstdlib>
#include <thread>

#include "app/app_types.h"
#include "engine/host/screen_locator.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"

namespace testing_support {

TestHost::TestHost(TestHostOptions options) {
    if (options.dataDir.empty()) {
        ownDataDir_.emplace("test");
        dataDir_ = ownDataDir_->path();
    } else {
        dataDir_ = options.dataDir;
    }
    engine::HostOptions o;
    o.headless = true;
    o.width = options.width;
    o.height = options.height;
    o.assets =
        options.assets.empty() ? std::filesystem::path(OSTRELLE_SOURCE_ASSETS) : options.assets;
    // Both folders lie under the one data folder, so a second host given the same folder finds the
    // data and settings the first one left.
    o.dataDir = dataDir_ / "data";
    o.configDir = dataDir_ / "config";
    o.camera = options.camera;
    o.openStore = options.openStore;
    std::string error;
    runtime_ = engine::Runtime::Create(o, RegisterAppTypes, error);
}

TestHost::~TestHost() {
    // The run ends before its folders go.
    runtime_.reset();
}

void TestHost::Step(int frames) {
    for (int i = 0; i < frames; ++i) world().Step(1.0f / 60.0f);
}

// The condition is first checked after one frame, never before it; with maxFrames 0 it is not
// checked at all. The default 600 frames are 10 s of game time.
bool TestHost::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Frames here take microseconds; give background loads the time a real frame would.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step();
        if (condition()) return true;
    }
    return false;
}

void TestHost::Tap(engine::Vector2 topLeft) {
    // Flips y: on a 1280-pixel screen, 100 from the top becomes 1180 from the bottom.
    const engine::Vector2 p(topLeft.x, static_cast<float>(engine::Screen::height()) - topLeft.y);
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, p);
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, p);
}

bool TestHost::Click(const std::string& nameOrPath) {
    engine::SceneObject* o = engine::SceneObject::Find(nameOrPath);
    auto centre = ScreenCentreOf(o);
    if (!centre) return false;
    // The centre counts from the bottom and Tap flips y again, so the two flips cancel: 300
    // becomes 980 here and 300 once more in Tap.
    Tap({centre->x, static_cast<float>(engine::Screen::height()) - centre->y});
    return true;
}

void TestHost::PressBack() {
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
}

void TestHost::SetAttitude(const engine::Quaternion& attitude) {
    engine::Input::SetAttitude(attitude);
}

engine::SceneObject* TestHost::MakeObject(const std::string& name, engine::SceneObject* parent) {
    return engine::SceneObject::Create(name, parent);
}

std::optional<engine::Vector2> ScreenCentreOf(engine::SceneObject* object) {
    auto r = engine::ScreenLocator::RectOf(object);
    if (!r) return std::nullopt;
    return r->center();
}

}  // namespace testing_support
