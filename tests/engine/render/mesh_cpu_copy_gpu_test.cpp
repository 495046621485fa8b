// A mesh that can be made again lets its CPU copy go once a GPU holds it: it still draws, a
// read or another device makes the copy again, and a change keeps it from then on.
#include <gtest/gtest.h>

#include "engine/render/egl_offscreen_context.h"
#include "engine/render/mesh.h"
#include "engine/render/null_device.h"
#include "tests/engine/render/gpu_test_context.h"

namespace {

using engine::Color32;
using engine::Mesh;

// A quad with one coarser level (its first triangle), so the level ranges are kept too.
Mesh LevelledQuad() {
    Mesh mesh = Mesh::Quad(1, 1);
    EXPECT_TRUE(mesh.SetLevels({{{0, 1, 2}, 0.5f}}));
    return mesh;
}

class MeshCpuCopyTest : public render_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        mesh_ = LevelledQuad();
        mesh_.KeepOnDeviceOnly([this] {
            ++remakes_;
            return LevelledQuad();
        });
    }

    // The mesh drawn red over the middle of the screen; the colour found there.
    Color32 DrawnRed() {
        engine::Material m("unlit_color");
        m.SetColor(engine::Color(1, 0, 0, 1));
        DrawRect(m, {16, 16, 32, 32}, 0, render_test::kSize, render_test::kSize, &mesh_);
        return PixelAt(32, 32);
    }

    Mesh mesh_;
    int remakes_ = 0;
};

const Color32 kRed{255, 0, 0, 255};

TEST_F(MeshCpuCopyTest, IsLetGoOnceUploadedAndMadeAgainOnlyByARead) {
    EXPECT_TRUE(mesh_.hasCpuCopy());
    EXPECT_EQ(DrawnRed(), kRed);
    EXPECT_FALSE(mesh_.hasCpuCopy());
    // What drawing needs stays: the counts and the levels' ranges.
    EXPECT_EQ(mesh_.vertexCount(), 4);
    EXPECT_EQ(mesh_.levelCount(), 1);
    int start = -1, count = -1;
    mesh_.LevelRange(1, start, count);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(count, 3);
    device().Clear(true, engine::Color::black(), true);
    EXPECT_EQ(DrawnRed(), kRed);  // drawn again from the GPU's copy
    EXPECT_EQ(remakes_, 0);

    const Mesh original = LevelledQuad();
    EXPECT_EQ(mesh_.vertices(), original.vertices());
    EXPECT_EQ(mesh_.triangles(), original.triangles());
    EXPECT_EQ(mesh_.levels()[0].triangles, original.levels()[0].triangles);
    EXPECT_EQ(remakes_, 1);
    EXPECT_TRUE(mesh_.hasCpuCopy());
}

TEST_F(MeshCpuCopyTest, TheNextDeviceGetsItMadeAgain) {
    {
        // A device that goes (a lost context, a window made again) with the only GPU copy.
        auto gone = engine::EglOffscreenContext::Create(render_test::kSize, render_test::kSize);
        ASSERT_TRUE(gone);
        EXPECT_TRUE(mesh_.GetNativeMesh());
        EXPECT_FALSE(mesh_.hasCpuCopy());
    }
    context_->MakeCurrent();
    EXPECT_EQ(DrawnRed(), kRed);
    EXPECT_EQ(remakes_, 1);
    EXPECT_FALSE(mesh_.hasCpuCopy());  // let go again once this device holds it
}

TEST_F(MeshCpuCopyTest, StaysOnADeviceThatDrawsNothing) {
    engine::NullDevice null;
    engine::GraphicsDevice::SetCurrent(&null);
    EXPECT_TRUE(mesh_.GetNativeMesh());
    EXPECT_TRUE(mesh_.hasCpuCopy());
    context_->MakeCurrent();
}

TEST_F(MeshCpuCopyTest, AChangeKeepsTheCopyFromThenOn) {
    EXPECT_EQ(DrawnRed(), kRed);
    mesh_.SetColors32(std::vector<Color32>(4, Color32{1, 2, 3, 255}));
    EXPECT_EQ(remakes_, 1);  // the other streams made again first
    EXPECT_EQ(mesh_.vertices(), LevelledQuad().vertices());
    // The shader takes the vertex colour: the new colours went to the GPU.
    EXPECT_EQ(DrawnRed(), (Color32{1, 0, 0, 255}));
    EXPECT_TRUE(mesh_.hasCpuCopy());
    EXPECT_EQ(mesh_.colors32()[3], (Color32{1, 2, 3, 255}));
    EXPECT_EQ(remakes_, 1);
}

}  // namespace
