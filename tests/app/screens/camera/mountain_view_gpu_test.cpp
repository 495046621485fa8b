// The mountain as the camera screen draws it over a plain sky-and-ground picture, 1 to
// 100 km away: where its summit and flanks stand on the screen (the earth's curvature
// included), that nothing of it shows below the horizon, that it fills the view near and is
// pale, bluish and flat far away. With OSTRELLE_VIEWS_DIR set, each frame is also written
// there as mountain_<km>km.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/screens/camera/earth_curvature.h"
#include "engine/core/instantiate.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;

constexpr int kWidth = 360, kHeight = 640;

struct Frame {
    std::vector<Color32> pixels;  // bottom row first
    Color32 at(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

// The camera looks level: the horizon is the middle row. Left and right ends are measured a
// little above it, where the silhouette is no sliver thinner than a pixel.
constexpr float kHorizonRow = kHeight / 2.0f;
constexpr int kEndsRow = int(kHorizonRow) + 2;

/// What of the mountain a frame shows, found against the same frame without it.
struct Coverage {
    int top = -1, bottom = kHeight, left = kWidth, right = -1;  // ends from kEndsRow up
    int count = 0;
    double meanR = 0, meanG = 0, meanB = 0, lumaSpread = 0;
    std::vector<bool> mask;
    bool covers(int x, int y) const { return mask[size_t(y) * kWidth + size_t(x)]; }
};

Coverage Compare(const Frame& with, const Frame& without) {
    Coverage c;
    c.mask.assign(with.pixels.size(), false);
    std::vector<double> luma;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Color32 a = with.at(x, y), b = without.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) == 0) continue;
            c.mask[size_t(y) * kWidth + size_t(x)] = true;
            c.top = std::max(c.top, y);
            c.bottom = std::min(c.bottom, y);
            if (y >= kEndsRow) {
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
            }
            ++c.count;
            c.meanR += a.r / 255.0;
            c.meanG += a.g / 255.0;
            c.meanB += a.b / 255.0;
            luma.push_back((0.299 * a.r + 0.587 * a.g + 0.114 * a.b) / 255.0);
        }
    }
    if (c.count == 0) return c;
    c.meanR /= c.count;
    c.meanG /= c.count;
    c.meanB /= c.count;
    double mean = 0;
    for (double l : luma) mean += l;
    mean /= double(luma.size());
    for (double l : luma) c.lumaSpread += (l - mean) * (l - mean);
    c.lumaSpread = std::sqrt(c.lumaSpread / double(luma.size()));
    return c;
}

/// Where the mountain's vertices land on the screen, sunk and hidden as the shader does.
struct Projected {
    float top = -1e9f, left = 1e9f, right = -1e9f;
    int level = 0;  // the level of detail drawn: its triangles span 2^level of the full mesh's
};

class MountainViewTest : public render_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        device().ResizeScreen(kWidth, kHeight);
        testing_support::TestHostOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        engine::FrameRenderer::Install(host_->world());

        const std::string file = OSTRELLE_TEST_FIXTURES "/mountain/MountainView.json";
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string error;
        auto json = engine::ObjectLoader::Parse(text, file, error);
        ASSERT_TRUE(json) << error;
        std::vector<std::unique_ptr<engine::SceneObject>> roots;
        auto fault = engine::ObjectLoader::Build((*json)["objects"], file, "/objects", roots);
        ASSERT_FALSE(fault) << *fault;
        for (auto& root : roots) {
            engine::Template prototype(std::move(root));
            engine::Instantiate(prototype.root());
        }
        arCamera_ = engine::SceneObject::Find("AR Camera")->GetComponent<engine::Camera>();
        anchor_ = engine::SceneObject::Find("Mountain Anchor");
        mountain_ = engine::SceneObject::Find("Mountain")->GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(arCamera_ && anchor_ && mountain_);

        auto picture = engine::SceneObject::Find("Picture")->GetComponent<engine::MeshRenderer>();
        picture->sharedMaterial = std::make_shared<engine::Material>("unlit_texture");
        picture->sharedMaterial->SetMainTexture(SkyAndGround());
    }
    void TearDown() override { host_.reset(); }

    /// A plain picture: a blue sky paling towards the horizon over green-brown ground.
    static std::shared_ptr<engine::Texture2D> SkyAndGround() {
        auto t = std::make_shared<engine::Texture2D>(4, 64);
        for (int y = 0; y < 64; ++y) {
            const float up = (y - 31.5f) / 32.0f;
            const Color c = up > 0 ? Color::Lerp(Color(0.72f, 0.82f, 0.93f, 1),
                                                 Color(0.30f, 0.50f, 0.82f, 1), up)
                                   : Color::Lerp(Color(0.45f, 0.47f, 0.35f, 1),
                                                 Color(0.28f, 0.33f, 0.20f, 1), -up);
            for (int x = 0; x < 4; ++x) t->SetPixel(x, y, c);
        }
        t->Apply();
        return t;
    }

    Frame Render(float metres, bool withMountain) {
        anchor_->transform()->SetLocalPosition({0, 0, metres});
        mountain_->SetEnabled(withMountain);
        host_->Step();
        device().BeginTarget({});
        const auto bytes = device().ReadPixels({0, 0, kWidth, kHeight});
        Frame f;
        f.pixels.resize(size_t(kWidth) * kHeight);
        std::memcpy(f.pixels.data(), bytes.data(), bytes.size());
        if (const char* dir = std::getenv("OSTRELLE_VIEWS_DIR"); dir && withMountain) {
            const auto png = engine::ImageCodec::EncodePng(bytes, kWidth, kHeight);
            std::ofstream out(std::filesystem::path(dir) /
                                  ("mountain_" + std::to_string(int(metres / 1000)) + "km.png"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        return f;
    }

    Projected Project(float metres) const {
        const EarthCurvature* curvature = anchor_->GetComponent<EarthCurvature>();
        const float c = curvature->CurvaturePerSquareUnit();
        const float horizon = std::sqrt(curvature->eyeHeight / c);
        // The vertices of the level of detail the renderer draws at this distance.
        const engine::Mesh& mesh = *mountain_->sharedMesh;
        engine::DrawView view;
        view.view = arCamera_->worldToCameraMatrix();
        view.projection = arCamera_->projectionMatrix();
        view.eye = arCamera_->transform()->position();
        view.viewportHeight = kHeight;
        engine::DrawCall call;
        EXPECT_TRUE(mountain_->PrepareDraw(call, view));
        Projected p;
        const std::vector<int>* drawn = &mesh.triangles();
        for (int level = 1; level <= int(mesh.levels().size()); ++level) {
            int start = 0, count = 0;
            mesh.LevelRange(level, start, count);
            if (start != call.indexStart) continue;
            drawn = &mesh.levels()[size_t(level - 1)].triangles;
            p.level = level;
        }
        std::vector<bool> used(mesh.vertices().size());
        for (int i : *drawn) used[size_t(i)] = true;
        for (size_t i = 0; i < mesh.vertices().size(); ++i) {
            if (!used[i]) continue;
            Vector3 world = mesh.vertices()[i] + Vector3(0, 0, metres);
            const float d = std::sqrt(world.x * world.x + world.z * world.z);
            const float beyond = std::max(d - horizon, 0.0f);
            if (world.y < c * beyond * beyond) continue;  // behind the earth's bulge
            world.y -= c * d * d;
            const Vector3 s = arCamera_->WorldToScreenPoint(world);
            p.top = std::max(p.top, s.y);
            if (s.y < kEndsRow + 0.5f) continue;  // the row's pixel centres
            p.left = std::min(p.left, s.x);
            p.right = std::max(p.right, s.x);
        }
        return p;
    }

    std::unique_ptr<testing_support::TestHost> host_;
    engine::Camera* arCamera_ = nullptr;
    engine::SceneObject* anchor_ = nullptr;
    engine::MeshRenderer* mountain_ = nullptr;
};

TEST_F(MountainViewTest, StandsOnTheHorizonBigWhenNearAndPaleWhenFar) {
    struct View {
        float km;
        Coverage seen;
        Projected expected;
    };
    std::vector<View> views;
    for (float km : {1.0f, 5.0f, 10.0f, 100.0f}) {
        SCOPED_TRACE(std::to_string(int(km)) + " km");
        const Frame without = Render(km * 1000, false);
        const Frame with = Render(km * 1000, true);
        View v{km, Compare(with, without), Project(km * 1000)};
        ASSERT_GT(v.seen.count, 0);
        // The silhouette's highest point is where the highest visible vertex projects.
        EXPECT_NEAR(v.seen.top + 0.5f, v.expected.top, 1.5f);
        // The foot stands on the horizon: nothing shows below it.
        EXPECT_GE(v.seen.bottom, int(kHorizonRow) - 1);
        EXPECT_LE(v.seen.bottom, int(kHorizonRow) + 1);
        // Edges between vertices above and below that row reach out by up to a triangle.
        const float triangle = 2.5f * float(1 << v.expected.level);
        if (v.expected.left > 0) EXPECT_NEAR(v.seen.left, v.expected.left, triangle);
        if (v.expected.right < kWidth) EXPECT_NEAR(v.seen.right, v.expected.right, triangle);
        views.push_back(std::move(v));
    }
    const Coverage& near = views.front().seen;
    const Coverage& far = views.back().seen;
    // 1 km: wall to wall just above the horizon, and standing tall.
    for (int x = 0; x < kWidth; ++x) EXPECT_TRUE(near.covers(x, int(kHorizonRow) + 4)) << x;
    EXPECT_GT(near.top - kHorizonRow, 0.15f * kHeight);
    // 100 km: small, lifted less by the curvature's drop, low in contrast, paler and bluer.
    EXPECT_LT(far.top - kHorizonRow, 0.05f * kHeight);
    EXPECT_LT(far.lumaSpread, 0.5 * near.lumaSpread);
    EXPECT_GT(far.meanB - far.meanR, near.meanB - near.meanR + 0.05);
    EXPECT_GT(far.meanR + far.meanG + far.meanB, near.meanR + near.meanG + near.meanB);
}

}  // namespace
