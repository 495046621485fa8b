// A scene loaded in the background has its meshes and materials loaded on the worker and
// handed to the drawing's preparation in a frame before the scene goes live.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;
using engine::SceneManager;

// Creates the folders above the file first, since an ofstream does not make them and would fail
// without a word.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(DrawPreparation, ASceneLoadedInTheBackgroundIsPreparedAFrameBeforeItGoesLive) {
    const testing_support::TemporaryFolder root("prepared-scene");
    // The scene names assets without their endings: models/Square stands for
    // models/Square.mesh.json, materials/Flat for materials/Flat.mat.json.
    Write(root / "models/Square.mesh.json", R"({"generator": "quad"})");
    Write(root / "materials/Flat.mat.json", R"({"name": "Flat", "shader": "unlit_color"})");
    Write(root / "scenes/Drawn.json", R"({"objects": [
        {"name": "Square", "components": [{"type": "MeshRenderer",
            "sharedMesh": {"asset": "models/Square"},
            "sharedMaterial": {"asset": "materials/Flat"}}]}]})");
    {
        testing_support::TestHost host(testing_support::TestHostOptions::WithAssets(root));
        std::vector<std::shared_ptr<engine::Object>> prepared;
        std::vector<std::vector<std::shared_ptr<engine::Object>>> drawn;
        // Starts true, so the check below passes only if the preparer ran and saw the scene not
        // yet live.
        bool liveWhenPrepared = true;
        // Records what is handed over: the flat list of assets, and the groups of those drawn
        // together.
        SceneManager::SetAssetPreparer([&](const auto& assets, const auto& groups) {
            prepared = assets;
            drawn = groups;
            liveWhenPrepared = SceneManager::GetSceneByName("Drawn").IsValid();
        });
        auto op = SceneManager::LoadSceneAsync("Drawn", engine::LoadSceneMode::Additive);
        // Stops at the frame in which the preparer was called, so the checks that follow see the
        // load between preparation and going live.
        ASSERT_TRUE(host.RunUntil([&] { return !prepared.empty(); }, 600));
        EXPECT_FALSE(liveWhenPrepared);
        EXPECT_FALSE(op.isDone());
        // Loaded into the cache the scene takes them from.
        const std::shared_ptr<engine::Object> mesh =
            engine::Resources::Load<engine::Mesh>("models/Square");
        // Kept as Object pointers to match the lists. Shared pointers compare by address, so the
        // checks ask for the very same objects, not equal ones loaded twice.
        const std::shared_ptr<engine::Object> material =
            engine::Resources::Load<engine::Material>("materials/Flat");
        using testing::UnorderedElementsAre;
        EXPECT_THAT(prepared, UnorderedElementsAre(mesh, material));
        // One group, for the scene's single renderer.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_THAT(drawn[0], UnorderedElementsAre(mesh, material))
            << "the renderer's mesh and material, together";
        // The very next frame must bring the scene live.
        host.Step();
        EXPECT_TRUE(op.isDone());
        EXPECT_TRUE(SceneManager::GetSceneByName("Drawn").IsValid());
    }
}

}  // namespace
