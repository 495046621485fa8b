// Sorting without a GPU: the order the frame renderer draws renderers in (sorting layers,
// orders, distance, sorting groups, culling), the sorting layer file, and renderer fields
// read from a scene file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_types.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui_types.h"
#include "tests/support/test_host.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Builds small scenes in code and compares the names from FrameRenderer::DrawOrder with the
// expected drawing order. The helpers add renderers and groups to the host's scene, and Order()
// sorts afresh on each call, so a test can change the camera or a component and ask again. The
// sorting layer list is process-wide state, so code that calls SetLayers calls Reload()
// afterwards. Later tests check that list and its parser directly, then load renderer fields from
// a fixture scene, which needs the types registered before the load.
class SortingTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<testing_support::TestHost>();
        // The position in this list decides what covers what: values count from Default, so Back
        // is -1, Default 0 and Front 1.
        ASSERT_TRUE(engine::SortingLayer::SetLayers({"Back", "Default", "Front"}));
        SceneObject* o = host->MakeObject("Camera");
        // The camera looks along +z, so distance grows with z: an object at z = 3 is 13 units
        // away, one at z = -2 only 8.
        o->transform()->SetPosition({0, 0, -10});
        camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        sprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2));
    }
    // The layer list set in SetUp is static and would outlive the test, so it is reloaded once the
    // scene is gone.
    void TearDown() override {
        host.reset();
        engine::SortingLayer::Reload();
    }

    // Full ties fall back to hierarchy order, which for siblings follows the order they were made
    // in, so the sequence of Sprite() calls in a test is part of its input.
    engine::SpriteRenderer* Sprite(const std::string& name, const std::string& layer = "Default",
                                   int order = 0, float z = 0, SceneObject* parent = nullptr) {
        SceneObject* o = host->MakeObject(name, parent);
        o->transform()->SetPosition({0, 0, z});
        auto* s = o->AddComponent<engine::SpriteRenderer>();
        s->sortingLayerName = layer;
        s->sortingOrder = order;
        // A renderer without a sprite is left out of the draw order, so each one gets the shared
        // sprite.
        s->sprite = sprite;
        return s;
    }
    // Takes no parent, so a nested group has to be attached with SetParent afterwards.
    engine::SortingGroup* Group(const std::string& name, const std::string& layer, int order,
                                float z = 0) {
        SceneObject* o = host->MakeObject(name);
        o->transform()->SetPosition({0, 0, z});
        auto* g = o->AddComponent<engine::SortingGroup>();
        g->sortingLayerName = layer;
        g->sortingOrder = order;
        return g;
    }
    // Each call makes its own material because the blend mode lives there: with a shared one, a
    // new mesh would change the blending of the earlier ones.
    engine::MeshRenderer* MeshAt(const std::string& name, float z, engine::BlendMode blend,
                                 SceneObject* parent = nullptr) {
        SceneObject* o = host->MakeObject(name, parent);
        o->transform()->SetPosition({0, 0, z});
        auto* m = o->AddComponent<engine::MeshRenderer>();
        m->sharedMesh = std::make_shared<engine::Mesh>(engine::Mesh::Quad(1, 1));
        m->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
        m->sharedMaterial->blend = blend;
        return m;
    }
    // The first name is drawn first, so among blended renderers a later name covers an earlier
    // one. Sprite and mesh renderers come mixed in one list, hence the common Behaviour type.
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (engine::Behaviour* b : engine::FrameRenderer::DrawOrder(*camera))
            names.push_back(b->objectName());
        return names;
    }

    std::unique_ptr<testing_support::TestHost> host;
    // Lives on an object in the host's scene, so it must not be used once host is reset.
    engine::Camera* camera = nullptr;
    std::shared_ptr<engine::Sprite> sprite;
};

using Names = std::vector<std::string>;

// Each key matters only when the ones before it tie. BackAny comes first despite order 100 and
// FrontLow last despite -50. Within Default/0 the farthest goes first: FarTie at 13 units, the two
// at 10 in the order they were made, then NearTie at 8.
TEST_F(SortingTest, LayerThenOrderThenDistanceThenHierarchy) {
    Sprite("FrontLow", "Front", -50);
    Sprite("DefaultHigh", "Default", 50);
    Sprite("BackAny", "Back", 100);
    Sprite("NearTie", "Default", 0, -2);
    Sprite("FarTie", "Default", 0, 3);
    Sprite("FirstSame", "Default", 0, 0);
    Sprite("SecondSame", "Default", 0, 0);
    // Order 1 puts it between the order 0 sprites and DefaultHigh at 50. Falling back to Back or
    // Front instead would move it to one end of the list.
    Sprite("UnknownLayer", "NoSuchLayer", 1);  // sorts as Default

    EXPECT_EQ(Order(), (Names{"BackAny", "FarTie", "FirstSame", "SecondSame", "NearTie",
                              "UnknownLayer", "DefaultHigh", "FrontLow"}));
}

// A group takes one place among its siblings, found from its own layer, order and distance. At z =
// 5 it falls between OutsideFar (9) and OutsideNear (-1), and its members are then sorted only
// against each other.
TEST_F(SortingTest, SortingGroupSortsItsSubtreeAsOneUnitAtItsOwnDistance) {
    // The group sits far back in Default/0; its members are near and carry extreme orders.
    engine::SortingGroup* group = Group("Group", "Default", 0, 5);
    Sprite("InsideHigh", "Front", 100, -8, group->sceneObject());
    Sprite("InsideLow", "Back", -100, -9, group->sceneObject());
    engine::SortingGroup* nested = Group("Nested", "Default", 0);
    nested->sceneObject()->SetParent(group->sceneObject(), false);
    // Front/200 would beat InsideHigh's Front/100 in a direct comparison, but it counts only
    // inside Nested, which itself competes as Default/0.
    Sprite("NestedMember", "Front", 200, 0, nested->sceneObject());
    Sprite("OutsideNear", "Default", 0, -1);
    Sprite("OutsideFar", "Default", 0, 9);

    // Inside the group: the nested group is one Default/0 unit, below InsideHigh (Front).
    EXPECT_EQ(Order(),
              (Names{"OutsideFar", "InsideLow", "NestedMember", "InsideHigh", "OutsideNear"}));

    // Both go off, since a nested group left enabled would still hold its member at Default/0.
    // Each sprite then sorts by its own keys: Back/-100, the two Default ones by distance,
    // Front/100, Front/200.
    group->SetEnabled(false);
    nested->SetEnabled(false);
    EXPECT_EQ(Order(),
              (Names{"InsideLow", "OutsideFar", "OutsideNear", "InsideHigh", "NestedMember"}));
}

// Opaque meshes form a pass of their own, ahead of anything blended. If the group's Back/-10
// counted there, GroupedOpaqueFar would lead; by distance alone OpaqueNear (7 units) precedes it
// (14 units).
TEST_F(SortingTest, OpaqueMeshesComeFirstNearestFirstAndIgnoreGroups) {
    engine::SortingGroup* group = Group("Group", "Back", -10);
    MeshAt("GroupedOpaqueFar", 4, engine::BlendMode::Opaque, group->sceneObject());
    // A blended mesh sorts together with the sprites. It has no layer or order set here and is
    // expected below a sprite at Default/1.
    MeshAt("BlendedMesh", 0, engine::BlendMode::Alpha);
    Sprite("Sprite", "Default", 1);
    MeshAt("OpaqueNear", -3, engine::BlendMode::Opaque);

    EXPECT_EQ(Order(), (Names{"OpaqueNear", "GroupedOpaqueFar", "BlendedMesh", "Sprite"}));
}

TEST_F(SortingTest, DisabledInactiveAndCulledRenderersAreLeftOut) {
    Sprite("Shown");
    Sprite("Disabled")->SetEnabled(false);
    Sprite("OnInactive")->sceneObject()->SetActive(false);
    SceneObject* parent = host->MakeObject("InactiveParent");
    Sprite("UnderInactive", "Default", 0, 0, parent);
    // Switching off the parent after the child was added shows that the child's own active flag is
    // not enough: an inactive ancestor hides it too.
    parent->SetActive(false);
    // This is the object's layer, matched against the camera's culling mask, and has nothing to do
    // with sorting layers.
    Sprite("OnLayer5")->sceneObject()->SetLayer(5);
    // One blended and one opaque mesh are stripped, so the missing asset is met whichever pass the
    // mesh was meant for.
    MeshAt("MeshWithoutMaterial", 0, engine::BlendMode::Alpha)->sharedMaterial.reset();
    MeshAt("MeshWithoutMesh", 0, engine::BlendMode::Opaque)->sharedMesh.reset();
    // Clears only this renderer's pointer; the fixture's sprite stays for the others.
    Sprite("WithoutSprite")->sprite.reset();

    // OnLayer5 is drawn under the initial mask, so its absence below can only come from the mask.
    EXPECT_EQ(Order(), (Names{"Shown", "OnLayer5"}));
    // Clears bit 5 and leaves the other layers visible.
    camera->cullingMask = ~(1 << 5);
    EXPECT_EQ(Order(), (Names{"Shown"}));
}

// From the eye at z = -10, Centre is 10 units away and Side is sqrt(100 + 36), about 11.7, so Side
// goes first although it was made second. The orthographic camera measures depth only, 10 for
// both.
TEST_F(SortingTest, PerspectiveCamerasSortByDistanceFromTheEye) {
    camera->orthographic = false;
    // Same depth along the view axis; the one off to the side is farther from the eye.
    Sprite("Centre")->transform()->SetPosition({0, 0, 0});
    Sprite("Side")->transform()->SetPosition({6, 0, 0});
    EXPECT_EQ(Order(), (Names{"Side", "Centre"}));
    camera->orthographic = true;
    EXPECT_EQ(Order(), (Names{"Centre", "Side"})) << "orthographic: a tie, kept in hierarchy order";
}

// A value is the layer's index minus the index of Default: Sky is 0 - 2 = -2, Front is 3 - 2 = 1.
TEST(SortingLayerTest, ValuesCountFromDefault) {
    ASSERT_TRUE(engine::SortingLayer::SetLayers({"Sky", "Back", "Default", "Front"}));
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Sky"), -2);
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Default"), 0);
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Front"), 1);
    // An unknown name gives the same 0 as Default, so only IsValid can tell the two apart.
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Missing"), 0);
    EXPECT_EQ(engine::SortingLayer::GetLayerNameFromValue(-1), "Back");
    // The highest value here is 1; one past the end gives an empty name rather than the nearest
    // layer.
    EXPECT_EQ(engine::SortingLayer::GetLayerNameFromValue(2), "");
    EXPECT_FALSE(engine::SortingLayer::IsValid("Missing"));
    engine::LogCapture cap;
    EXPECT_FALSE(engine::SortingLayer::SetLayers({"Back", "Front"}));
    EXPECT_TRUE(cap.Contains("SortingLayer::SetLayers(): "));
    EXPECT_EQ(engine::SortingLayer::layers().size(), 4u) << "a rejected list changes nothing";
    engine::SortingLayer::Reload();
}

struct ParseCase {
    const char* text;
    // The text the message has to start with, not the whole message.
    const char* error;  // null: valid
};

TEST(SortingLayerTest, ParseRejectsBadFilesWithTheReason) {
    // Paths such as /2 count entries from zero. In the last case the text is ten characters long,
    // so the error is placed at column 11, just past its end.
    const ParseCase cases[] = {
        {R"(["Default", "Front"])", nullptr},
        {R"({"layers": ["Default"]})", "expected a list of layer names"},
        {R"(["Front"])", "the list has no 'Default' layer"},
        {R"(["Default", "Front", "Front"])", "/2: layer 'Front' is listed twice"},
        {R"(["Default", ""])", "/1: expected a layer name"},
        {R"(["Default", 3])", "/1: expected a layer name"},
        {R"(["Default")", "line 1, column 11: not valid JSON: "},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto names = engine::SortingLayer::Parse(c.text, &error);
        EXPECT_EQ(names.has_value(), c.error == nullptr);
        if (c.error) {
            // rfind with position 0 can match only at the start, which leaves the JSON library's
            // own wording after the prefix free to vary.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

// Each host lives in its own block, so the first assets root is given up before the second is set.
TEST(SortingLayerTest, ReadsTheAssetsRootFileAndFallsBackToDefaultWithAWarning) {
    {
        testing_support::TestHost host(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/render_scene"));
        engine::SortingLayer::Reload();
        EXPECT_EQ(engine::SortingLayer::layers(),
                  (std::vector<std::string>{"Back", "Default", "Front"}));
        EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Back"), -1);
    }
    {
        testing_support::TestHost host(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/render"));
        // The capture has to exist before layers() is called, because the list is read, and the
        // warning logged, inside that call.
        engine::LogCapture cap;
        EXPECT_EQ(engine::SortingLayer::layers(), (std::vector<std::string>{"Default"}))
            << "the root changed: re-read";
        EXPECT_TRUE(cap.Contains("sorting_layers.json"));
    }
    engine::SortingLayer::Reload();
}

class SpriteSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scene files name their components and assets, so types and loaders must be registered
        // before LoadScene. SetUp runs for each test, so these calls can be repeated within one
        // process.
        engine::RegisterUiTypes();
        engine::RegisterRenderAssetLoaders();
        engine::RegisterRenderTypes();
        host = std::make_unique<testing_support::TestHost>(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/render_scene"));
        engine::SortingLayer::Reload();
    }
    void TearDown() override { host.reset(); }
    std::unique_ptr<testing_support::TestHost> host;
};

TEST_F(SpriteSceneTest, RendererFieldsLoadFromASceneFile) {
    ASSERT_TRUE(engine::SceneManager::LoadScene("Sprites"));
    auto* panel = SceneObject::Find("Panel")->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->sprite, nullptr);
    EXPECT_EQ(panel->sprite->border, engine::Vector4(2, 2, 2, 2));
    EXPECT_EQ(panel->drawMode, engine::SpriteDrawMode::Sliced);
    EXPECT_EQ(panel->size, engine::Vector2(1.5f, 1));
    EXPECT_EQ(panel->color, engine::Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(panel->flipX);
    EXPECT_EQ(panel->sortingLayerName, "Front");
    EXPECT_EQ(panel->sortingOrder, 4);
    auto* group = SceneObject::Find("Group")->GetComponent<engine::SortingGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->sortingLayerName, "Back");
    EXPECT_EQ(group->sortingOrder, -2);
    auto* hidden = SceneObject::Find("Hidden")->GetComponent<engine::SpriteRenderer>();
    EXPECT_FALSE(hidden->enabled());

    engine::Camera* camera = engine::Camera::allCameras().at(0);
    // Only objects on layer 3 pass this mask. Panel being the sole result shows that its object
    // layer was read from the scene as well.
    camera->cullingMask = 1 << 3;
    const auto order = engine::FrameRenderer::DrawOrder(*camera);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], panel);
}

// A bad enum value fails the whole load instead of falling back to a default mode; the log has to
// give both where the value is and what it was.
TEST_F(SpriteSceneTest, UnknownDrawModeIsALoadErrorNamingTheField) {
    engine::LogCapture cap;
    EXPECT_FALSE(engine::SceneManager::LoadScene("BadDrawMode"));
    EXPECT_TRUE(cap.Contains("/drawMode")) << "the JSON path of the bad value";
    EXPECT_TRUE(cap.Contains("Stretched"));
}

}  // namespace
