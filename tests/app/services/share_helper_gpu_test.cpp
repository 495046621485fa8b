// The shared picture is the frame just drawn: a routine shares at the end of a frame and the
// PNG equals the screen's pixels, at the screen's size and the right way up, though it is
// written while later frames are drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/share_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/graphics_device.h"
#include "engine/render/image_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace {

using engine::Color;
using engine::Color32;

// Shares the screen from a routine, after the first frame it sees has been drawn, and
// finishes the share after the next one has been drawn too.
class ScreenSharer : public engine::Behaviour {
public:
    std::filesystem::path written;
    std::string error;
    std::vector<uint8_t> shared;  // the screen when the share began, bottom row first

protected:
    void Start() override { StartRoutine(ShareRoutin()); }

private:
    engine::Routine ShareRoutin() {
        co_await engine::EndOfFrame();
        const ShareHelper::ShareData data;
        auto posting = ShareHelper::Begin(&data, true);
        engine::GraphicsDevice& device = engine::GraphicsDevice::Current();
        device.BeginTarget({});
        shared = device.ReadPixels({0, 0, render_test::kSize, render_test::kSize});
        co_await engine::NextFrame();
        co_await engine::EndOfFrame();
        try {
            written = posting->Finish();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

class ShareHelperGpuTest : public render_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        testing_support::TestHostOptions options;
        options.width = render_test::kSize;
        options.height = render_test::kSize;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        engine::FrameRenderer::Install(host_->world());
    }
    void TearDown() override { host_.reset(); }

    // An orthographic camera whose view spans -1..1 in x and y: 32 pixels a world unit.
    void MakeCamera(Color background) {
        engine::SceneObject* o = host_->MakeObject("Camera");
        o->transform()->SetPosition({0, 0, -10});
        auto* camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 1;
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 100;
        camera->backgroundColor = background;
    }
    void MakeQuad(const std::string& name, Color colour, engine::Vector3 position) {
        engine::SceneObject* o = host_->MakeObject(name);
        o->transform()->SetPosition(position);
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->sharedMesh = quad_;
        r->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
        r->sharedMaterial->SetColor(colour);
    }

    std::unique_ptr<testing_support::TestHost> host_;
};

TEST_F(ShareHelperGpuTest, ThePngIsTheFrameJustDrawn) {
    // Blue background, a red square at the top-left and a green one at the bottom-right
    // (each one unit, 32 pixels): a picture taken upside down or mirrored shows.
    MakeCamera(Color(0, 0, 1, 1));
    MakeQuad("Red", Color(1, 0, 0, 1), {-0.5f, 0.5f, 0});
    MakeQuad("Green", Color(0, 1, 0, 1), {0.5f, -0.5f, 0});
    auto* sharer = host_->MakeObject("Sharer")->AddComponent<ScreenSharer>();

    host_->Step();
    // The next frame, drawn before the share finishes, is another picture.
    engine::SceneObject::Find("Red")->SetActive(false);
    host_->Step();

    ASSERT_EQ(sharer->error, "");
    ASSERT_FALSE(sharer->written.empty());
    std::ifstream in(sharer->written, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    const auto image =
        engine::ImageCodec::Decode({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, render_test::kSize);
    ASSERT_EQ(image->height, render_test::kSize);

    // Both bottom row first: the PNG is what the screen held, pixel for pixel, opaque.
    const std::vector<uint8_t>& screen = sharer->shared;
    ASSERT_EQ(screen.size(), image->rgba.size());
    int differing = 0;
    for (size_t i = 0; i < screen.size(); i += 4) {
        const bool same = image->rgba[i] == screen[i] && image->rgba[i + 1] == screen[i + 1] &&
                          image->rgba[i + 2] == screen[i + 2] && image->rgba[i + 3] == 255;
        differing += !same;
    }
    EXPECT_EQ(differing, 0);
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * render_test::kSize + x) * 4;
        return Color32(image->rgba[i], image->rgba[i + 1], image->rgba[i + 2], image->rgba[i + 3]);
    };
    EXPECT_EQ(at(16, 48), Color32(255, 0, 0, 255)) << "top-left";
    EXPECT_EQ(at(48, 16), Color32(0, 255, 0, 255)) << "bottom-right";
    EXPECT_EQ(at(48, 48), Color32(0, 0, 255, 255));
}

}  // namespace
