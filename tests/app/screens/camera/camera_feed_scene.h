// Loads the small camera scene of tests/fixtures/camera_feed into the running world: an
// orthographic main camera, a perspective "AR Camera" and a "Feed" object whose capture
// component's events reach its OpenCVTest.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/object_loader.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace testing_support {

/// True when the scene was built and made live; the failure is a test failure.
inline bool LoadCameraFeedScene(engine::World& world) {
    const std::string file = OSTRELLE_TEST_FIXTURES "/camera_feed/CameraFeed.json";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto json = engine::ObjectLoader::Parse(text.str(), file, error);
    EXPECT_TRUE(json) << error;
    if (!json) return false;
    std::vector<std::unique_ptr<engine::SceneObject>> roots;
    auto fault = engine::ObjectLoader::Build((*json)["objects"], file, "/objects", roots);
    EXPECT_FALSE(fault) << *fault;
    if (fault) return false;
    engine::Scene* scene = world.CreateScene("CameraFeed");
    for (auto& r : roots) scene->AddRoot(std::move(r));
    world.SetActiveScene(scene);
    world.ActivateScene(scene);
    return true;
}

}  // namespace testing_support
