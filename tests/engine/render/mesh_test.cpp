// Mesh building and OBJ loading, without a GPU.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/null_device.h"

namespace {

using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

// Normal implied by a triangle's winding (front faces counter-clockwise to the viewer).
Vector3 FaceNormal(const Mesh& m, size_t t) {
    const auto& v = m.vertices();
    const auto& i = m.triangles();
    // `t` is the position of the triangle's first index, not the triangle's number, which is why
    // callers step by 3.
    const Vector3 a = v[size_t(i[t])], b = v[size_t(i[t + 1])], c = v[size_t(i[t + 2])];
    // The operands are swapped from the usual (b - a) x (c - a), so the result points at a viewer
    // on the -z side. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) it is (0, 0, -1).
    return Vector3::Cross(c - a, b - a).normalized();
}

TEST(MeshTest, QuadIsCentredFacingMinusZWithUpright) {
    const Mesh quad = Mesh::Quad(4, 2);
    EXPECT_EQ(quad.bounds().center, Vector3(0, 0, 0));
    // Extents are half sizes, so a 4 x 2 quad has (2, 1, 0).
    EXPECT_EQ(quad.bounds().extents, Vector3(2, 1, 0));
    for (size_t t = 0; t < quad.triangles().size(); t += 3)
        EXPECT_EQ(FaceNormal(quad, t), Vector3(0, 0, -1));
    // uv (0, 0) at the bottom-left corner, (1, 1) at the top-right.
    for (int i = 0; i < quad.vertexCount(); ++i) {
        const Vector3 p = quad.vertices()[size_t(i)];
        EXPECT_EQ(quad.uv()[size_t(i)], Vector2(p.x > 0 ? 1.f : 0.f, p.y > 0 ? 1.f : 0.f));
    }
}

// The third argument is the number of cells along a side: 3 cells need 4 x 4 = 16 vertices and
// make 3 x 3 x 6 = 54 indices.
TEST(MeshTest, PlaneLiesInXzFacingUpWithUvAlongXAndZ) {
    const Mesh plane = Mesh::Plane(2, 4, 3);
    EXPECT_EQ(plane.vertexCount(), 16);
    EXPECT_EQ(plane.triangles().size(), 3u * 3u * 6u);
    EXPECT_EQ(plane.bounds().extents, Vector3(1, 0, 2));
    for (size_t t = 0; t < plane.triangles().size(); t += 3)
        EXPECT_EQ(FaceNormal(plane, t), Vector3(0, 1, 0));
    for (int i = 0; i < plane.vertexCount(); ++i) {
        const Vector3 p = plane.vertices()[size_t(i)];
        const Vector2 uv = plane.uv()[size_t(i)];
        // Maps positions to 0..1 over the full size: x runs from -1 to 1, so -1 / 2 + 0.5 = 0 and
        // 1 / 2 + 0.5 = 1. On the z side, -2 to 2 is divided by 4.
        EXPECT_FLOAT_EQ(uv.x, p.x / 2 + 0.5f);
        EXPECT_FLOAT_EQ(uv.y, p.z / 4 + 0.5f);
    }
}

// The builder's normals and those derived from the triangles must be exactly equal, so a change to
// the winding or to the normals alone shows up here.
TEST(MeshTest, RecalculateNormalsAgreesWithTheBuilders) {
    Mesh quad = Mesh::Quad(1, 1);
    const auto given = quad.normals();
    quad.RecalculateNormals();
    EXPECT_EQ(quad.normals(), given);
}

// Three ways to be invalid: a count that is no multiple of 3, an index equal to the vertex count,
// and a negative index. A refused call must leave the previous triangles in place, which the final
// comparison with the quad's own list proves.
TEST(MeshTest, BadTrianglesAreRejected) {
    Mesh mesh = Mesh::Quad(1, 1);
    engine::LogCapture log;
    EXPECT_FALSE(mesh.SetTriangles({0, 1}));
    EXPECT_FALSE(mesh.SetTriangles({0, 1, 4}));
    EXPECT_FALSE(mesh.SetTriangles({0, -1, 2}));
    EXPECT_TRUE(log.Contains("Mesh::SetTriangles(): index 4 is outside the 4 vertices"));
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
}

// The mesh is uploaded successfully first, so the later null results show that a changed stream is
// checked again and the old native mesh is not handed out. One uv for four vertices is an error,
// but an empty stream is allowed and makes the mesh usable again.
TEST(MeshTest, InconsistentStreamsAreNotUploadedAndReportedOnce) {
    engine::NullDevice device;
    engine::GraphicsDevice::SetCurrent(&device);
    Mesh mesh = Mesh::Quad(1, 1);
    EXPECT_TRUE(mesh.GetNativeMesh());
    mesh.SetUVs({{0, 0}});
    engine::LogCapture log;
    EXPECT_FALSE(mesh.GetNativeMesh());
    EXPECT_FALSE(mesh.GetNativeMesh());
    EXPECT_EQ(log.Count("Mesh::GetNativeMesh(): mesh 'Quad' has 1 uvs for 4 vertices"), 1);
    mesh.SetUVs({});
    EXPECT_TRUE(mesh.GetNativeMesh());
    engine::GraphicsDevice::SetCurrent(nullptr);
}

TEST(MeshTest, ObjCubeWithQuadsIsTriangulatedAndMirroredIntoOurSpace) {
    std::ifstream in(OSTRELLE_TEST_FIXTURES "/render/cube_quads.obj");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto cube = Mesh::FromObj(text.str(), &error);
    ASSERT_TRUE(cube) << error;
    // Six square faces of two triangles with three indices each, 36 in total.
    EXPECT_EQ(cube->triangles().size(), 6u * 2u * 3u);
    EXPECT_EQ(cube->vertexCount(), 24);  // a position per face corner: normals differ
    EXPECT_EQ(cube->bounds().extents, Vector3(0.5f, 0.5f, 0.5f));
    // Outward faces stay outward: each triangle's winding agrees with its file normal,
    // which is mirrored in x along with the positions.
    for (size_t t = 0; t < cube->triangles().size(); t += 3) {
        const Vector3 n = cube->normals()[size_t(cube->triangles()[t])];
        // Mirroring one axis reverses the sign of a cross product. FaceNormal's swapped operands
        // make up for that, so the file's corner order can agree with the mirrored normals as it
        // stands.
        const Vector3 face = FaceNormal(*cube, t);
        EXPECT_NEAR(Vector3::Dot(n, face), 1.0f, 1e-5f) << "triangle " << t / 3;
        // This is the triangle's first corner, not its middle. On a cube around the origin, a
        // corner dotted with the outward normal of its face gives 0.5, while an inward normal
        // would give -0.5.
        const Vector3 centre = cube->vertices()[size_t(cube->triangles()[t])];
        EXPECT_GT(Vector3::Dot(n, centre), 0.0f);
    }
}

// Holds one OBJ text with its outcome: either the two counts, or -1 and the message.
struct ObjCase {
    const char* name;
    const char* text;
    int vertices, triangles;  // expected counts, or -1 for an error
    const char* error;        // expected error text
};

class ObjTest : public ::testing::TestWithParam<ObjCase> {};

TEST_P(ObjTest, ParsesOrExplains) {
    const ObjCase& c = GetParam();
    std::string error;
    auto mesh = Mesh::FromObj(c.text, &error);
    if (c.vertices < 0) {
        EXPECT_FALSE(mesh);
        // The whole message is compared, including its line number, unlike the prefix check of the
        // material errors.
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->vertexCount(), c.vertices);
    EXPECT_EQ(int(mesh->triangles().size() / 3), c.triangles);
}

// A face of n corners becomes a fan of n - 2 triangles, so the pentagon gives 3. Corners with
// equal indices share a vertex: two triangles name six corners but leave 4 vertices. Negative
// indices count back from the latest definition, so with three positions -3 is the first. Indices
// start at 1, which makes 0 out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjTest,
    ::testing::Values(
        ObjCase{"Triangle", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, 1, ""},
        ObjCase{"QuadFan", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 4, 2, ""},
        ObjCase{"PentagonFan", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5", 5, 3,
                ""},
        ObjCase{"SharedCornersOnce", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n", 4, 2,
                ""},
        ObjCase{"NegativeIndices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", 3, 1, ""},
        ObjCase{"NormalsWithoutUvs", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", 3,
                1, ""},
        ObjCase{"CommentsCrlfTabsAndOtherStatements",
                "# made by hand\r\no thing\r\ng part\r\nv\t0 0 0 # a\r\nv 1 0 0\r\nv 0 1 0\r\n"
                "s 1\r\nusemtl m\r\nf 1 2 3\r\n",
                3, 1, ""},
        ObjCase{"BadNumber", "v 0 0 0\nv 1 x 0\n", -1, 0, "line 2: bad number 'x'"},
        ObjCase{"ShortVertex", "v 0 0\n", -1, 0, "line 1: v needs 3 numbers"},
        ObjCase{"IndexOutOfRange", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", -1, 0,
                "line 4: index 4 out of range (3 defined)"},
        ObjCase{"IndexZero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", -1, 0,
                "line 4: index 0 out of range (3 defined)"},
        ObjCase{"UvIndexOutOfRange", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", -1, 0,
                "line 5: index 2 out of range (1 defined)"},
        ObjCase{"TwoVertexFace", "v 0 0 0\nv 1 0 0\nf 1 2\n", -1, 0,
                "line 3: a face needs at least 3 vertices"},
        ObjCase{"BadIndex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3a\n", -1, 0,
                "line 4: bad index '3a'"},
        ObjCase{"TooManySlashes", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n", -1, 0,
                "line 4: bad face vertex '1/1/1/1'"},
        ObjCase{"NoFaces", "v 0 0 0\n", -1, 0, "no faces"},
        ObjCase{"Empty", "", -1, 0, "no faces"}),
    [](const auto& info) { return std::string(info.param.name); });

// The three points lie on one line, so the triangle has no area and no meaningful normal. For that
// reason the test checks how many normals were made and not where they point.
TEST(MeshTest, ObjMirrorsXAndKeepsUvs) {
    auto mesh = Mesh::FromObj("v 1 2 3\nv 4 5 6\nv 7 8 9\nvt 0.25 0.75\nf 1/1 2/1 3/1\n");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices()[0], Vector3(-1, 2, 3));
    EXPECT_EQ(mesh->uv()[0], Vector2(0.25f, 0.75f));
    EXPECT_EQ(mesh->normals().size(), 3u);  // recalculated when the file has none
}

}  // namespace
