// Drawing through the GLES device on an offscreen context: texel placement, clears, render
// targets kept across frames, blending, scissor, culling, mesh updates, broken shaders.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/temporary_folder.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::PixelRect;
using engine::Rect;

constexpr Color32 kBlack{0, 0, 0, 255};

// 4 x 4 texture whose texel (x, y) is (x * 60, y * 60, 100 + x + 4y, 255).
std::shared_ptr<engine::Texture2D> GradientTexture() {
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(
                x, y,
                Color(Color32(uint8_t(x * 60), uint8_t(y * 60), uint8_t(100 + x + 4 * y), 255)));
    texture->filterMode = engine::FilterMode::Point;
    texture->Apply();
    return texture;
}

TEST_F(GpuTest, TexturedQuadPutsEachTexelWhereExpected) {
    auto texture = GradientTexture();
    engine::Material material("unlit_texture");
    material.SetMainTexture(texture);
    DrawRect(material, Rect(0, 0, kSize, kSize));
    // Each texel covers a 16 x 16 cell; texel row 0 is the bottom row of the screen.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("texel " + std::to_string(x) + "," + std::to_string(y));
            const Color32 expected(uint8_t(x * 60), uint8_t(y * 60), uint8_t(100 + x + 4 * y), 255);
            EXPECT_EQ(PixelAt(x * 16 + 1, y * 16 + 1), expected);
            EXPECT_EQ(PixelAt(x * 16 + 14, y * 16 + 14), expected);
        }
    }
}

TEST_F(GpuTest, ModelMatrixAndColourPlaceATintedQuad) {
    auto texture = GradientTexture();
    engine::Material material("unlit_texture");
    material.SetMainTexture(texture);
    material.SetColor(Color(1, 0.5f, 1, 1));
    // The top-right quadrant only: texel (0, 0) lands at (32, 32).
    DrawRect(material, Rect(32, 32, 32, 32));
    EXPECT_EQ(PixelAt(31, 31), kBlack);
    EXPECT_EQ(PixelAt(10, 50), kBlack);
    EXPECT_EQ(PixelAt(33, 33), Color32(0, 0, 100, 255));
    const Color32 topRight = PixelAt(62, 62);  // texel (3, 3) with green halved
    EXPECT_EQ(topRight.r, 180);
    EXPECT_NEAR(topRight.g, 90, 1);
    EXPECT_EQ(topRight.b, 115);
}

struct ClearCase {
    const char* name;
    bool colour, depth;
    Color32 left, right;  // after: blue near quad, the clear, a yellow far quad on the right
};

class ClearTest : public GpuTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, ClearsOnlyWhatIsAsked) {
    const ClearCase& c = GetParam();
    device().Clear(true, Color(1, 0, 0, 1), true);
    FillRect(Rect(0, 0, kSize, kSize), Color(0, 0, 1, 1), 5, engine::BlendMode::Opaque, true);
    device().Clear(c.colour, Color(0, 1, 0, 1), c.depth);
    // Behind the blue quad's depth: it shows only where depth was cleared.
    FillRect(Rect(32, 0, 32, kSize), Color(1, 1, 0, 1), -5, engine::BlendMode::Opaque, true);
    EXPECT_EQ(PixelAt(10, 10), c.left);
    EXPECT_EQ(PixelAt(50, 10), c.right);
}

constexpr Color32 kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kYellow{255, 255, 0, 255};
INSTANTIATE_TEST_SUITE_P(Flags, ClearTest,
                         ::testing::Values(ClearCase{"Nothing", false, false, kBlue, kBlue},
                                           ClearCase{"ColourOnly", true, false, kGreen, kGreen},
                                           ClearCase{"DepthOnly", false, true, kBlue, kYellow},
                                           ClearCase{"Both", true, true, kGreen, kYellow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpuTest, ClearStaysInsideTheViewport) {
    device().Clear(true, Color(1, 0, 0, 1), true);
    device().SetViewport({16, 16, 16, 16});
    device().Clear(true, Color(0, 1, 0, 1), false);
    EXPECT_EQ(PixelAt(20, 20), kGreen);
    EXPECT_EQ(PixelAt(40, 40), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(5, 20), Color32(255, 0, 0, 255));
}

TEST_F(GpuTest, UnclearedRenderTargetKeepsDrawsAcrossFrames) {
    auto canvas = std::make_shared<engine::RenderTexture>(32, 32, 0);
    // Frame 1: one clear, one dab on the left; the screen is drawn in between.
    device().BeginTarget(canvas->GetNativeTarget());
    device().Clear(true, Color(0, 0, 0, 1), false);
    engine::Material dab("unlit_color");
    dab.SetColor(Color(1, 0, 0, 1));
    DrawRect(dab, Rect(2, 2, 8, 8), 0, 32, 32);
    device().BeginTarget({});
    device().Clear(true, Color(0, 0, 1, 1), true);
    device().Present();
    // Frame 2: no clear, a dab on the right.
    device().BeginTarget(canvas->GetNativeTarget());
    dab.SetColor(Color(0, 1, 0, 1));
    DrawRect(dab, Rect(20, 20, 8, 8), 0, 32, 32);
    EXPECT_EQ(PixelAt(5, 5), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(24, 24), kGreen);
    EXPECT_EQ(PixelAt(15, 15), kBlack);

    // The target also works as a material texture: both dabs reach the screen.
    device().BeginTarget({});
    engine::Material show("unlit_texture");
    show.SetMainTexture(canvas);
    DrawRect(show, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(10, 10), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(48, 48), kGreen);
}

TEST_F(GpuTest, NewRenderTargetStartsTransparent) {
    engine::RenderTexture target(16, 16, 24);
    device().BeginTarget(target.GetNativeTarget());
    EXPECT_EQ(device().viewport(), (engine::PixelRect{0, 0, 16, 16}));
    EXPECT_EQ(PixelAt(8, 8), Color32(0, 0, 0, 0));
    // Outside the target reads as zero rather than garbage.
    const auto bytes = device().ReadPixels({12, 12, 8, 8});
    ASSERT_EQ(bytes.size(), 8u * 8u * 4u);
    EXPECT_EQ(bytes[(7 * 8 + 7) * 4 + 3], 0);
}

struct BlendCase {
    const char* name;
    engine::BlendMode mode;
    Color32 expected;  // half-transparent red (1, 0, 0, 0.5) over opaque blue
};

class BlendTest : public GpuTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, CombinesWithTheTarget) {
    device().Clear(true, Color(0, 0, 1, 1), false);
    FillRect(Rect(0, 0, kSize, kSize), Color(1, 0, 0, 0.5f), 0, GetParam().mode);
    const Color32 got = PixelAt(32, 32), want = GetParam().expected;
    EXPECT_NEAR(got.r, want.r, 1);
    EXPECT_NEAR(got.g, want.g, 1);
    EXPECT_NEAR(got.b, want.b, 1);
    EXPECT_NEAR(got.a, want.a, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BlendTest,
    ::testing::Values(BlendCase{"Opaque", engine::BlendMode::Opaque, {255, 0, 0, 128}},
                      BlendCase{"Alpha", engine::BlendMode::Alpha, {128, 0, 127, 255}},
                      BlendCase{
                          "Premultiplied", engine::BlendMode::Premultiplied, {255, 0, 127, 255}},
                      BlendCase{"Additive", engine::BlendMode::Additive, {128, 0, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpuTest, ScissorLimitsADraw) {
    engine::DrawCall call;
    engine::Material red("unlit_color");
    red.SetColor(Color(1, 0, 0, 1));
    red.ApplyTo(call);
    call.mesh = quad_->GetNativeMesh();
    call.model = engine::Matrix4x4::Scale({2, 2, 1});
    call.scissor = engine::PixelRect{8, 8, 8, 8};
    device().Draw(call);
    EXPECT_EQ(PixelAt(10, 10), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(20, 10), kBlack);
    // The scissor belongs to that draw only.
    call.scissor.reset();
    call.SetUniform("_Color", Color(0, 1, 0, 1));
    device().Draw(call);
    EXPECT_EQ(PixelAt(40, 40), kGreen);
}

TEST_F(GpuTest, QuadFacesTheViewerAsDocumented) {
    // Mesh::Quad winds counter-clockwise on screen when world x maps right and y up.
    engine::Material m("unlit_color");
    m.SetColor(Color(1, 1, 1, 1));
    m.cull = engine::CullMode::Front;
    DrawRect(m, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(32, 32), kBlack);
    m.cull = engine::CullMode::Back;
    DrawRect(m, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 255, 255, 255));
}

TEST_F(GpuTest, ChangedMeshIsUploadedAgainAndColoursAreUsed) {
    engine::Mesh mesh = engine::Mesh::Quad(1, 1);
    mesh.SetColors32(std::vector<Color32>(4, Color32(255, 0, 0, 255)));
    engine::Material m("unlit_color");
    DrawRect(m, Rect(0, 0, kSize, kSize), 0, kSize, kSize, &mesh);
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 0, 0, 255));
    const engine::MeshHandle first = mesh.GetNativeMesh();
    mesh.SetColors32(std::vector<Color32>(4, Color32(0, 0, 255, 255)));
    DrawRect(m, Rect(0, 0, kSize, kSize), 0, kSize, kSize, &mesh);
    EXPECT_EQ(PixelAt(32, 32), kBlue);
    EXPECT_EQ(mesh.GetNativeMesh(), first);
}

TEST_F(GpuTest, WideIndicesDraw) {
    // More than 65536 vertices switches the mesh to 32-bit indices.
    engine::Mesh mesh = engine::Mesh::Quad(1, 1);
    std::vector<engine::Vector3> vertices(70000, engine::Vector3(5, 5, 0));
    for (int i = 0; i < 4; ++i) vertices[size_t(69996 + i)] = mesh.vertices()[size_t(i)];
    mesh.SetVertices(vertices);
    mesh.SetNormals({});
    mesh.SetUVs({});
    mesh.SetTriangles({69996, 69997, 69998, 69996, 69998, 69999});
    engine::Material m("unlit_color");
    DrawRect(m, Rect(0, 0, kSize, kSize), 0, kSize, kSize, &mesh);
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 255, 255, 255));
}

TEST_F(GpuTest, ADrawWithRunsDrawsOnlyThoseIndices) {
    // Four unit quads side by side across the screen, one index run each.
    const engine::Mesh quad = engine::Mesh::Quad(1, 1);
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    for (int k = 0; k < 4; ++k) {
        for (const engine::Vector3& v : quad.vertices())
            vertices.push_back(v + engine::Vector3(float(k) - 1.5f, 0, 0));
        for (int i : quad.triangles()) triangles.push_back(i + 4 * k);
    }
    engine::Mesh mesh;
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles);
    engine::Material m("unlit_color");
    engine::DrawCall call;
    m.ApplyTo(call);
    call.mesh = mesh.GetNativeMesh();
    call.model = engine::Matrix4x4::TRS({32, 32, 0}, engine::Quaternion::identity(), {16, 64, 1});
    call.projection = PixelProjection();
    call.indexStart = 0;
    call.indexCount = 6;             // left aside: the runs are drawn in its place
    call.runs = {{6, 6}, {18, 12}};  // the second quad; the fourth and past the end
    device().Draw(call);
    const Color32 white(255, 255, 255, 255);
    EXPECT_EQ(PixelAt(8, 32), kBlack);
    EXPECT_EQ(PixelAt(24, 32), white);
    EXPECT_EQ(PixelAt(40, 32), kBlack);
    EXPECT_EQ(PixelAt(56, 32), white);
}

// Where each check waits for the GPU (the browser), a creation's check waits for the end of
// its frame: a GL error is still logged, once, naming the creation, and the creation goes on.
// Checked at once, the same error fails the creation there.
TEST_F(GpuTest, CreationErrorIsReportedAtOnceOrAtTheEndOfItsFrame) {
    engine::GlesDevice::SetErrorChecks(false);
    for (const bool atFrameEnd : {false, true}) {
        SCOPED_TRACE(atFrameEnd ? "at the frame's end" : "at once");
        engine::GlesDevice::SetCreationChecksAtFrameEnd(atFrameEnd);
        engine::LogCapture log;
        glEnable(0x1234);  // an error the creation below is the first to look for
        const engine::MeshHandle mesh = device().CreateMesh(false);
        EXPECT_EQ(bool(mesh), atFrameEnd);
        EXPECT_EQ(log.Count("GL error"), atFrameEnd ? 0 : 1);
        device().Present();
        const std::string where = atFrameEnd
                                      ? "GlesDevice::CreateMesh() or a later call in its frame"
                                      : "GlesDevice::CreateMesh()";
        EXPECT_EQ(log.Count(where + ": GL error 0x0500 (GL_INVALID_ENUM)"), 1);
        device().Present();
        EXPECT_EQ(log.Count("GL error"), 1);
        if (mesh) device().DestroyMesh(mesh);
    }
    engine::GlesDevice::SetCreationChecksAtFrameEnd(false);
}

struct BrokenCase {
    const char* shader;
    const char* message;
};

class BrokenShaderTest : public GpuTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenShaderTest, LogsAndDrawsNothing) {
    engine::Shader::SetDirectory(OSTRELLE_TEST_FIXTURES "/render/shaders");
    engine::LogCapture log;
    engine::Material material(GetParam().shader);
    DrawRect(material, Rect(0, 0, kSize, kSize));
    DrawRect(material, Rect(0, 0, kSize, kSize));
    const std::string expected = std::string("GlesDevice::CreateShader(): ") +
                                 OSTRELLE_TEST_FIXTURES "/render/shaders/" + GetParam().message;
    EXPECT_EQ(log.Count(expected), 1) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_EQ(log.Count("GL error"), 0);
    EXPECT_FALSE(material.shader()->isSupported());
    EXPECT_EQ(PixelAt(32, 32), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Failures, BrokenShaderTest,
                         ::testing::Values(BrokenCase{"broken", "broken.frag failed to compile: "},
                                           BrokenCase{"mismatch", "mismatch failed to link: "}),
                         [](const auto& info) { return std::string(info.param.shader); });

TEST_F(GpuTest, EveryShippedShaderCompiles) {
    engine::LogCapture log;
    for (const char* name : {"unlit_texture", "unlit_color", "ui", "text", "text_sdf", "lit"}) {
        auto shader = engine::Shader::Load(name);
        ASSERT_TRUE(shader) << name;
        EXPECT_TRUE(shader->isSupported()) << name;
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// Presented frames: one that records what the last did is skipped, and the screen keeps the
// last picture; one that draws anything else, or the same draws of a texture whose pixels
// changed, runs; never more than two frames are in flight.
TEST_F(GpuTest, APresentedFrameRunsOnlyWhenItDrawsSomethingNew) {
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    texture->SetPixel(0, 0, Color(1, 0, 0, 1));
    texture->Apply();
    engine::Material textured("unlit_texture");
    textured.SetMainTexture(texture);
    auto drawTexture = [&] { DrawRect(textured, Rect(0, 0, kSize, kSize)); };
    auto fill = [](Color c) { return [c] { FillRect(Rect(0, 0, kSize, kSize), c); }; };
    struct Frame {
        const char* name;
        std::function<void()> before;  // between the frames
        std::function<void()> draw;
        bool skipped;
    };
    const Frame frames[] = {
        {"green", nullptr, fill(Color(0, 1, 0, 1)), false},
        {"green again", nullptr, fill(Color(0, 1, 0, 1)), true},
        {"blue", nullptr, fill(Color(0, 0, 1, 1)), false},
        {"blue again", nullptr, fill(Color(0, 0, 1, 1)), true},
        {"the texture", nullptr, drawTexture, false},
        {"the texture again", nullptr, drawTexture, true},
        {"the texture with new pixels",
         [&] {
             texture->SetPixel(0, 0, Color(1, 1, 0, 1));
             texture->Apply();
         },
         drawTexture, false},
        {"that again", nullptr, drawTexture, true},
    };
    device().Present();
    device().Present();
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        if (f.before) f.before();
        device().BeginTarget({});
        device().SetViewport({0, 0, kSize, kSize});
        device().Clear(true, Color::black(), true);
        f.draw();
        device().Present();
        EXPECT_EQ(device().lastFrameSkipped(), f.skipped);
        EXPECT_LE(device().framesInFlight(), 2);
    }
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 255, 0, 255)) << "the last picture, kept";
}

// Cameras clear what they draw over, and one after another they clear the same target
// again: a clear that nothing is drawn over before the next one, or whose depth no draw
// reads, is left out (one call for a colour and a depth clear with nothing using the depth
// between), and what the frame shows stays as drawn.
TEST_F(GpuTest, ClearsThatChangeNothingAreLeftOutAndTheOthersStillTakeEffect) {
    engine::Material picture("unlit_color");  // as a camera feed: no depth test, no depth write
    picture.SetColor(Color(1, 0, 0, 1));
    picture.depthTest = false;
    picture.depthWrite = false;
    const PixelRect all{0, 0, kSize, kSize};
    auto frame = [&](const std::function<void()>& draw) {
        device().Present();  // a read-back runs the frame after it as it comes: start anew
        const long long before = device().clearsExecuted();
        device().BeginTarget({});
        draw();
        device().Present();
        return device().clearsExecuted() - before;
    };
    // The feed's camera (its picture asks to write depth but tests none, so writes none), the
    // 3D camera's depth clear (one call with the first), a far surface over the left half:
    // it shows.
    picture.depthWrite = true;
    EXPECT_EQ(frame([&] {
                  device().Clear(true, Color::black(), true);
                  DrawRect(picture, Rect(0, 0, kSize, kSize), 0);
                  device().Clear(false, Color::black(), true);
                  FillRect(Rect(0, 0, 32, kSize), Color(0, 1, 0, 1), -5, engine::BlendMode::Opaque,
                           true);
              }),
              1);
    EXPECT_EQ(PixelAt(10, 10), Color32(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(50, 10), Color32(255, 0, 0, 255));
    // A near square tested against the depth, another camera's depth clear, a far surface
    // over all: the far one shows everywhere, the second depth clear is kept.
    EXPECT_EQ(frame([&] {
                  device().Clear(true, Color::black(), true);
                  FillRect(Rect(0, 0, 32, kSize), Color(0, 1, 0, 1), 5, engine::BlendMode::Opaque,
                           true);
                  device().Clear(false, Color::black(), true);
                  FillRect(Rect(0, 0, kSize, kSize), Color(0, 0, 1, 1), -5,
                           engine::BlendMode::Opaque, true);
              }),
              2);
    EXPECT_EQ(PixelAt(10, 10), Color32(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(50, 10), Color32(0, 0, 255, 255));
    // Two colour clears in a row, the second over part of the first; then a depth clear no
    // draw reads: the first clear shows where the second did not reach.
    EXPECT_EQ(frame([&] {
                  device().Clear(true, Color(1, 0, 0, 1), false);
                  device().Clear(true, Color(0, 1, 0, 1), false);
                  device().SetViewport({0, 0, 32, 32});
                  device().Clear(true, Color(0, 0, 1, 1), true);
                  device().SetViewport(all);
              }),
              2);
    EXPECT_EQ(PixelAt(10, 10), Color32(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(50, 50), Color32(0, 255, 0, 255));
    // A read-back in the middle of a frame sees every clear made before it.
    device().BeginTarget({});
    device().Clear(true, Color(1, 1, 0, 1), true);
    EXPECT_EQ(PixelAt(50, 50), Color32(255, 255, 0, 255));
    device().Present();
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

TEST_F(GpuTest, PassesThatLeaveDepthAloneRunWithoutItAndTheOthersStillTestIt) {
    engine::Material picture("unlit_color");  // a camera feed: no depth test
    picture.SetColor(Color(1, 0, 0, 1));
    picture.depthTest = false;
    picture.depthWrite = false;
    const auto target = std::make_shared<engine::RenderTexture>(kSize, kSize, 24);
    const engine::RenderTargetHandle picturePass = target->GetNativeTarget();
    ASSERT_TRUE(picturePass);
    device().Present();
    const long long before = device().passesWithoutDepth();
    // A pass into a target with depth that draws without testing it, then the screen: the
    // feed's pass, and a 3D camera's pass whose near square hides a far one behind it.
    device().BeginTarget(picturePass);
    device().Clear(true, Color::clear(), true);
    DrawRect(picture, Rect(0, 0, kSize, kSize));
    device().BeginTarget({});
    device().Clear(true, Color::black(), true);
    DrawRect(picture, Rect(0, 0, kSize, kSize));
    device().BeginTarget({});
    device().Clear(false, Color::black(), true);
    FillRect(Rect(0, 0, 32, kSize), Color(0, 1, 0, 1), 5, engine::BlendMode::Opaque, true);
    FillRect(Rect(0, 0, kSize, kSize), Color(0, 0, 1, 1), -5, engine::BlendMode::Opaque, true);
    device().Present();
    EXPECT_EQ(device().passesWithoutDepth() - before, 2);
    EXPECT_EQ(PixelAt(10, 10), Color32(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(50, 10), Color32(0, 0, 255, 255));
    device().BeginTarget(picturePass);
    EXPECT_EQ(PixelAt(10, 10), Color32(255, 0, 0, 255));
    device().BeginTarget({});
    // The depth a pass without it left stays for the next pass that tests it without a clear.
    device().Present();
    device().BeginTarget({});
    device().Clear(true, Color::black(), true);
    FillRect(Rect(0, 0, 32, kSize), Color(0, 1, 0, 1), 5, engine::BlendMode::Opaque, true);
    device().BeginTarget({});
    DrawRect(picture, Rect(0, 0, kSize, kSize));
    device().BeginTarget({});
    FillRect(Rect(0, 0, kSize, kSize), Color(0, 0, 1, 1), -5, engine::BlendMode::Opaque, true);
    device().Present();
    EXPECT_EQ(PixelAt(10, 10), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(50, 10), Color32(0, 0, 255, 255));
}

TEST_F(GpuTest, ReadScreenReadsTheScreenWhateverIsBoundAndPutsTheBindingBack) {
    FillRect(Rect(0, 0, kSize / 2, kSize), Color(1, 0, 0, 1));
    FillRect(Rect(kSize / 2, 0, kSize / 2, kSize), Color(0, 0, 1, 1));
    // A routine drew into a target of its own, on part of it, and left both bound.
    const engine::RenderTargetHandle target = device().CreateRenderTarget(8, 8, 0);
    device().BeginTarget(target);
    device().Clear(true, Color(0, 1, 0, 1), false);
    const engine::PixelRect part{2, 2, 4, 4};
    device().SetViewport(part);

    const engine::ScreenPixels screen = device().ReadScreen();
    ASSERT_EQ(screen.width, kSize);
    ASSERT_EQ(screen.height, kSize);
    ASSERT_EQ(screen.rgba.size(), size_t(kSize) * kSize * 4);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &screen.rgba[(size_t(y) * kSize + x) * 4];
        return Color32(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(at(1, 1), Color32(255, 0, 0, 255));
    EXPECT_EQ(at(kSize - 2, kSize - 2), Color32(0, 0, 255, 255));
    EXPECT_EQ(device().currentTarget(), target);
    EXPECT_EQ(device().viewport(), part) << "the viewport is put back too";
    device().BeginTarget({});
    device().DestroyRenderTarget(target);
}

// Sources of their own, so that no other test's program is found in the cache.
constexpr const char* kCachedVertex = R"(#version 300 es
layout(location = 0) in vec3 a_Position;
uniform mat4 _MVP;
void main() { gl_Position = _MVP * vec4(a_Position, 1.0); }
)";
constexpr const char* kCachedFragment = R"(#version 300 es
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color.bgra; }  // a program cache test's
)";

// A program linked once is taken from the program cache as the driver's binary by a later
// device on the same folder (here: the same device told the folder again), and draws the same;
// a binary the driver refuses is compiled again, and its file made good.
TEST_F(GpuTest, TheProgramCacheGivesALinkedProgramBackAndCompilesWhatTheDriverRefuses) {
    const testing_support::TemporaryFolder dir("program-cache-gpu");
    engine::LogCapture log;
    const auto drawn = [&] {
        const engine::ShaderHandle shader =
            device().CreateShader(kCachedVertex, kCachedFragment, "cached");
        device().Clear(true, engine::Color::black(), true);
        engine::DrawCall call;
        call.shader = shader;
        call.mesh = quad_->GetNativeMesh();
        call.model =
            engine::Matrix4x4::TRS({32, 32, 0}, engine::Quaternion::identity(), {kSize, kSize, 1});
        call.projection = PixelProjection();
        call.SetUniform("_Color", Color(0.2f, 0.4f, 0.6f, 1));
        device().Draw(call);
        const Color32 pixel = PixelAt(32, 32);
        device().DestroyShader(shader);
        return pixel;
    };
    const Color32 expected(153, 102, 51, 255);
    const int compiled = device().programsCompiled(), cached = device().programsFromCache();

    device().SetProgramCacheDirectory(dir);
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(device().programsCompiled(), compiled + 1);
    const auto files = std::vector(std::filesystem::directory_iterator(dir), {});
    ASSERT_EQ(files.size(), 1u) << "the linked program is kept";

    device().SetProgramCacheDirectory(dir);
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(device().programsFromCache(), cached + 1);
    EXPECT_EQ(device().programsCompiled(), compiled + 1);

    // The driver's own check finds a binary changed in the middle (the header still matches).
    const std::filesystem::path file = files[0].path();
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string good = bytes;
    for (std::size_t i = bytes.size() - 64; i < bytes.size(); ++i) bytes[i] = char(~bytes[i]);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    device().SetProgramCacheDirectory(dir);
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(device().programsCompiled(), compiled + 2);
    device().SetProgramCacheDirectory(dir);
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(device().programsFromCache(), cached + 2) << "the file was written again";

    device().SetProgramCacheDirectory({});
    EXPECT_EQ(log.Count("GL error"), 0);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

}  // namespace
}  // namespace render_test
