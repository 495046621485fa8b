/*
 * Casts rays at mesh colliders and compares the hits with values that can be worked out by hand.
 * Most tests place a collider on an object of the test host, cast through Physics::Raycast or
 * RaycastAll, and look at distance, normal, texture coordinate and triangle index. Others cover
 * what must be skipped: wrong layers, inactive objects, disabled colliders and missing meshes. The
 * last two build colliders from JSON data and from a template asset, which needs the physics types
 * registered first.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_assets.h"
#include "tests/support/test_host.h"

namespace engine {
namespace {

// A new host for each test keeps the colliders of one test out of the rays of another.
class PhysicsTest : public ::testing::Test {
protected:
    // A collider on a new active object at the origin.
    MeshCollider* AddCollider(const std::string& name, std::shared_ptr<Mesh> mesh, int layer = 0) {
        SceneObject* o = host.MakeObject(name);
        // The layer is a plain index here, while the raycast functions take a bit mask: layer 5 is
        // matched by 1 << 5.
        o->SetLayer(layer);
        auto* c = o->AddComponent<MeshCollider>();
        c->sharedMesh = std::move(mesh);
        return c;
    }
    static std::shared_ptr<Mesh> Plane(float width, float depth, int segments) {
        return std::make_shared<Mesh>(Mesh::Plane(width, depth, segments));
    }
    // The ray starts at the given height, so its distance to a plane at y = 0 equals that height,
    // 5 by default.
    static Ray Down(float x, float z, float height = 5) { return Ray({x, height, z}, {0, -1, 0}); }

    testing_support::TestHost host;
};

TEST_F(PhysicsTest, ARayThroughAPlaneGivesTheTextureCoordinateOfThePointHit) {
    // 10 x 10 plane in x/z; u runs with +x, v with +z, both 0 at the (-5, -5) corner.
    MeshCollider* plane = AddCollider("Plane", Plane(10, 10, 4));
    struct Case {
        float x, z;
        Vector2 uv;
    };
    // Over a 10 wide plane u = (x + 5) / 10 and v = (z + 5) / 10, so x = 1.3 gives 0.63 and z =
    // 4.9 gives 0.99. The corner rows check that the border itself counts as a hit.
    const Case cases[] = {
        {0, 0, {0.5f, 0.5f}},
        {-5, -5, {0, 0}},
        {5, 5, {1, 1}},
        {2.5f, -2.5f, {0.75f, 0.25f}},
        {-4, 3, {0.1f, 0.8f}},
        {1.3f, 4.9f, {0.63f, 0.99f}},
        {-1.25f, 0.6f, {0.375f, 0.56f}},
        {4.99f, -4.99f, {0.999f, 0.001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.z << ")");
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Down(c.x, c.z), hit));
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-5);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-5);
        EXPECT_NEAR(hit.distance, 5, 1e-5);
        EXPECT_NEAR(hit.point.x, c.x, 1e-5);
        EXPECT_NEAR(hit.point.y, 0, 1e-5);
        EXPECT_NEAR(hit.point.z, c.z, 1e-5);
        EXPECT_EQ(hit.collider.Get(), plane);
        EXPECT_GE(hit.triangleIndex, 0);
        // The plane has 4 x 4 cells of two triangles, so the index runs from 0 to 31.
        EXPECT_LT(hit.triangleIndex, 4 * 4 * 2);
    }
}

// Rays from both sides hit the same point of the same triangle. The normal turns toward the ray's
// origin, while texture coordinate and triangle index must not depend on the side.
TEST_F(PhysicsTest, BothFacesAreHitAndTheNormalFacesTheRay) {
    AddCollider("Plane", Plane(2, 2, 1));
    RaycastHit above, below;
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 3, 0.5f}, {0, -1, 0}), above));
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, -2, 0.5f}, {0, 1, 0}), below));
    EXPECT_NEAR(above.normal.y, 1, 1e-6);
    EXPECT_NEAR(below.normal.y, -1, 1e-6);
    EXPECT_NEAR(below.distance, 2, 1e-6);
    EXPECT_NEAR(above.textureCoord.x, below.textureCoord.x, 1e-6);
    EXPECT_NEAR(above.textureCoord.y, below.textureCoord.y, 1e-6);
    EXPECT_EQ(above.triangleIndex, below.triangleIndex);
}

TEST_F(PhysicsTest, AnObliqueRayInterpolatesAcrossTheTriangle) {
    // One triangle with a texture coordinate per corner; the ray hits its centroid.
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {3, 0, 0}, {0, 3, 3}});
    mesh->SetUVs({{0.1f, 0.2f}, {0.7f, 0.2f}, {0.4f, 0.9f}});
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}));
    AddCollider("Triangle", mesh);
    // The centroid weighs the three corners equally, so the expected coordinate is their mean: u =
    // (0.1 + 0.7 + 0.4) / 3 = 0.4 and v = (0.2 + 0.2 + 0.9) / 3 = 1.3 / 3.
    const Vector3 centroid{1, 1, 1};
    const Vector3 from{-2, 4, -3};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray(from, centroid - from), hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.4f, 1e-5);
    EXPECT_NEAR(hit.textureCoord.y, 1.3f / 3, 1e-5);
    // The direction passed in is (3, -3, 4), about 5.83 long. The distance must still be in world
    // units and not in multiples of that vector, which would give 1.
    EXPECT_NEAR(hit.distance, Vector3::Distance(from, centroid), 1e-4);
    EXPECT_EQ(hit.triangleIndex, 0);
}

TEST_F(PhysicsTest, AScaledRotatedMovedPlaneIsHitWhereItStands) {
    MeshCollider* c = AddCollider("Board", Plane(2, 2, 2));
    Transform* t = c->transform();
    t->SetPosition({1, 2, 3});
    t->SetRotation(Quaternion::Euler(-90, 30, 0));  // stands up, turned a little
    t->SetLocalScale({3, 1, 0.5f});
    struct Case {
        Vector3 local;  // a point of the plane in its own space
        Vector2 uv;
    };
    // The unscaled plane reaches from -1 to 1, so u = (x + 1) / 2 and v = (z + 1) / 2: local
    // (-0.9, 0.8) gives (0.05, 0.9). Texture coordinates stay tied to local points, whatever the
    // transform does.
    const Case cases[] = {{{0, 0, 0}, {0.5f, 0.5f}},
                          {{0.5f, 0, -0.5f}, {0.75f, 0.25f}},
                          {{-0.9f, 0, 0.8f}, {0.05f, 0.9f}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "local (" << k.local.x << ", " << k.local.z << ")");
        // Takes the local point through the same transform as the collider, so the expected hit
        // follows position, rotation and scale together.
        const Vector3 target = t->TransformPoint(k.local);
        // A direction is turned but not scaled, which keeps facing at length 1 for the dot product
        // check below.
        const Vector3 facing = t->TransformDirection({0, 1, 0});
        const Vector3 from =
            target + facing * 4 + t->TransformDirection({1, 0, 0}) * 0.5f;  // slanted
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Ray(from, target - from), hit));
        EXPECT_NEAR(hit.textureCoord.x, k.uv.x, 1e-4);
        EXPECT_NEAR(hit.textureCoord.y, k.uv.y, 1e-4);
        EXPECT_NEAR(Vector3::Distance(hit.point, target), 0, 1e-4);
        EXPECT_NEAR(hit.distance, Vector3::Distance(from, target), 1e-4);
        EXPECT_NEAR(Vector3::Dot(hit.normal, facing), 1, 1e-5);
    }
    // Outside the scaled extent (6 wide, 1 deep) nothing is hit.
    const Vector3 beside = t->TransformPoint({0, 0, 1.2f});
    // Local z = 1.2 lies past the plane's edge at 1. Scaled by 0.5 that is 0.6 from the centre,
    // against a half depth of 0.5.
    EXPECT_TRUE(Physics::RaycastAll(Ray(beside + t->TransformDirection({0, 1, 0}),
                                        t->TransformDirection({0, -1, 0})))
                    .empty());
}

TEST_F(PhysicsTest, HitsBehindTheOriginOrBeyondTheMaxDistanceAreIgnored) {
    AddCollider("Plane", Plane(2, 2, 1));
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 1, 0}, {0, 1, 0}), hit)) << "plane behind";
    // The plane is 5 away, so limits of 4.99 and 5.01 bracket it without depending on rounding at
    // exactly 5.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 4.99f));
    EXPECT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 5.01f));
    // A negative limit matches nothing; it does not mean unlimited.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, -1.0f));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 1, 0}, {1, 0, 0}), hit)) << "parallel above";
    EXPECT_FALSE(Physics::Raycast(Ray({3, 5, 0}, {0, -1, 0}), hit)) << "beside";
}

TEST_F(PhysicsTest, RaycastAllReportsEachColliderOnceNearestFirst) {
    MeshCollider* low = AddCollider("Low", Plane(4, 4, 2));
    MeshCollider* high = AddCollider("High", Plane(4, 4, 2));
    high->transform()->SetPosition({0, 2, 0});
    // Straight down through a shared vertex of four cells: every triangle there touches it.
    const auto hits = Physics::RaycastAll(Ray({0, 5, 0}, {0, -1, 0}));
    // Two results, although several triangles of each mesh meet at the vertex: a collider
    // contributes one hit. High was added last but comes first, because the order is by distance.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider.Get(), high);
    EXPECT_NEAR(hits[0].distance, 3, 1e-6);
    EXPECT_EQ(hits[1].collider.Get(), low);
    EXPECT_NEAR(hits[1].distance, 5, 1e-6);

    // Raycast must agree with the first entry of RaycastAll.
    RaycastHit nearest;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), nearest));
    EXPECT_EQ(nearest.collider.Get(), high);
}

TEST_F(PhysicsTest, TheLayerMaskChoosesWhichCollidersCount) {
    AddCollider("Default", Plane(2, 2, 1), 0);
    MeshCollider* ui = AddCollider("UI", Plane(2, 2, 1), 5);
    ui->transform()->SetPosition({0, 1, 0});
    // The three planes stand at heights 0, 1 and 2, so a ray from above meets Ignored, UI and
    // Default in that order, which is the order of the names below.
    AddCollider("Ignored", Plane(2, 2, 1), 2)->transform()->SetPosition({0, 2, 0});
    const Ray ray({0.2f, 5, 0.2f}, {0, -1, 0});
    struct Case {
        int mask;
        std::vector<std::string> names;
    };
    // The default mask leaves out layer 2, AllLayers includes it, and a mask of 0 hits nothing.
    const Case cases[] = {
        {Physics::DefaultRaycastLayers, {"UI", "Default"}},
        {Physics::AllLayers, {"Ignored", "UI", "Default"}},
        {1 << 5, {"UI"}},
        {1 << 0, {"Default"}},
        {(1 << 2) | (1 << 0), {"Ignored", "Default"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        std::vector<std::string> names;
        for (const RaycastHit& h : Physics::RaycastAll(ray, Physics::Infinity, c.mask))
            names.push_back(h.collider->sceneObject()->name());
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(PhysicsTest, InactiveObjectsDisabledCollidersAndMissingMeshesAreIgnored) {
    MeshCollider* plane = AddCollider("Plane", Plane(2, 2, 1));
    const Ray ray({0.2f, 5, 0.2f}, {0, -1, 0});
    // Shows that the ray does hit at first; without this the empty results below would prove
    // nothing.
    ASSERT_EQ(Physics::RaycastAll(ray).size(), 1u);

    plane->sceneObject()->SetActive(false);
    EXPECT_TRUE(Physics::RaycastAll(ray).empty());
    // Each condition is undone before the next is set, so that an empty result has one cause.
    plane->sceneObject()->SetActive(true);

    SceneObject* parent = host.MakeObject("Parent");
    plane->sceneObject()->SetParent(parent);
    // The plane's own active flag stays set here; an inactive ancestor is enough to take the
    // collider out.
    parent->SetActive(false);
    EXPECT_TRUE(Physics::RaycastAll(ray).empty()) << "inactive parent";
    parent->SetActive(true);

    plane->enabled = false;
    EXPECT_TRUE(Physics::RaycastAll(ray).empty());
    plane->enabled = true;

    plane->sharedMesh = nullptr;
    EXPECT_TRUE(Physics::RaycastAll(ray).empty());
    // A mesh without triangles is a separate case from a null pointer and must be skipped as
    // quietly.
    plane->sharedMesh = std::make_shared<Mesh>();
    EXPECT_TRUE(Physics::RaycastAll(ray).empty()) << "empty mesh";
}

TEST_F(PhysicsTest, AMeshWithoutTextureCoordinatesReportsZero) {
    auto mesh = Plane(2, 2, 1);
    // The triangles stay, so the ray still hits; with no coordinates to interpolate the result
    // falls back to (0, 0).
    mesh->SetUVs({});
    AddCollider("Plane", mesh);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 1, 0.5f}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.textureCoord, Vector2(0, 0));
}

TEST_F(PhysicsTest, ARayWithoutDirectionIsAProgrammingError) {
    AddCollider("Plane", Plane(2, 2, 1));
    Ray ray;
    ray.origin = {0, 1, 0};
    // A zero vector cannot be normalised. The cast logs the mistake and returns no hits instead of
    // computing with it.
    ray.direction = {0, 0, 0};
    LogCapture cap;
    EXPECT_TRUE(Physics::RaycastAll(ray).empty());
    EXPECT_TRUE(cap.Contains("Physics::RaycastAll(): the ray has no direction"));
}

TEST_F(PhysicsTest, TheColliderIsMadeFromData) {
    // Registration comes before Build, which has to find the component by the type name in the
    // data.
    RegisterPhysicsTypes();
    const Json data = Json::parse(
        R"({"name": "Board", "components": [{"type": "MeshCollider", "sharedMesh": null}]})");
    std::vector<std::unique_ptr<SceneObject>> out;
    const auto error = ObjectLoader::Build(data, "inline.json", "", out);
    // Build returns something that is true on failure and holds the message. On success the vector
    // owns the new objects.
    ASSERT_FALSE(error) << *error;
    ASSERT_EQ(out.size(), 1u);
    auto* c = out[0]->GetComponent<MeshCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->enabled);
}

// Makes its own host in place of the fixture's, because the host needs the asset folder among its
// options.
TEST(PhysicsData, AColliderFromATemplateIsHitWithItsModelsTextureCoordinates) {
    testing_support::TestHostOptions options;
    options.assets = OSTRELLE_TEST_FIXTURES "/physics";
    testing_support::TestHost host(options);
    RegisterPhysicsTypes();
    RegisterRenderAssetLoaders();
    std::string error;
    SceneObject* proto = Resources::LoadTemplate("Board", &error);
    ASSERT_NE(proto, nullptr) << error;
    RaycastHit hit;
    const Ray ray({1, -1, 0}, {0, 0, 1});
    // All layers are allowed, so the miss can't be put down to the mask.
    EXPECT_FALSE(Physics::Raycast(ray, hit, Physics::Infinity, Physics::AllLayers))
        << "prototypes are never hit";

    SceneObject* board = Instantiate(proto);
    ASSERT_NE(board->GetComponent<MeshCollider>(), nullptr);
    // The same ray hits once an instance exists, and the mask shows that the instance is on layer
    // 5.
    ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::Infinity, 1 << 5));
    EXPECT_NEAR(hit.distance, 4, 1e-5);
    // The model is read mirrored in x (its file is right-handed), so world +x is the file's
    // -x: the point (1, -1) of the scaled board is the file's (-0.5, -0.5).
    EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-5);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-5);
    EXPECT_EQ(hit.collider->sceneObject(), board);
}

}  // namespace
}  // namespace engine
