// A run for tests: the program's own start-up (Runtime, as the headless host starts it) with
// fixed 1/60 s frames, a 720 x 1280 screen, a data folder of its own, scripted touches, the
// back key and the gyroscope.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/host/runtime.h"
#include "tests/support/temporary_folder.h"

namespace testing_support {

struct TestHostOptions {
    int width = 720;
    int height = 1280;
    /// Assets root; defaults to the source tree's assets/.
    std::filesystem::path assets;
    /// Data and config folders; default: a fresh temporary folder per host.
    std::filesystem::path dataDir;
    bool openStore = true;
    /// The camera source, as --camera gives it.
    std::string camera = "auto";

    /// Options with another assets root.
    static TestHostOptions WithAssets(std::filesystem::path root) {
        TestHostOptions o;
        o.assets = std::move(root);
        return o;
    }
};

class TestHost {
public:
    explicit TestHost(TestHostOptions options = {});
    ~TestHost();

    engine::World& world() { return runtime_->world(); }
    engine::Runtime& runtime() { return *runtime_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    /// Runs `frames` frames of 1/60 s.
    void Step(int frames = 1);
    /// Steps until `condition` holds (checked after each frame); false after `maxFrames`.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 600);

    /// A touch that begins in the next frame and ends in the one after (pixels from top-left).
    void Tap(engine::Vector2 topLeftPixels);
    /// Taps the centre of the active object of that name (or path); false if it is not there.
    bool Click(const std::string& nameOrPath);
    void PressBack();
    void SetAttitude(const engine::Quaternion& attitude);

    /// An empty loaded scene to build in, made active.
    engine::SceneObject* MakeObject(const std::string& name, engine::SceneObject* parent = nullptr);

private:
    std::optional<TemporaryFolder> ownDataDir_;  // when no folder was given
    std::filesystem::path dataDir_;
    std::unique_ptr<engine::Runtime> runtime_;
};

/// The screen-pixel centre (origin bottom-left) of an object's rectangle, if it has one
/// that is on screen.
std::optional<engine::Vector2> ScreenCentreOf(engine::SceneObject* object);

}  // namespace testing_support
