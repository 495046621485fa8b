// The mountain as the camera screen draws it over a plain sky-and-ground picture, 1 to
// 100 km away: where its summit and flanks stand on the screen (the earth's curvature
// included), that nothing of it shows below the horizon, that it fills the view near and is
// pale, bluish and flat far away; drawn through its picture, it looks as drawn directly and the
// picture is drawn again only when it must be. With OSTRELLE_VIEWS_DIR set, each frame is also
// written there as mountain_<km>km.png for a person to look at.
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
#include "engine/render/mesh_impostor.h"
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

/// How far two frames differ: the mean over all pixels (0..255 a channel) and the share of
/// pixels off by more than a fifth of the range in some channel.
struct Difference {
    double mean = 0, farOff = 0;
};

/// Each pixel the mean of the 5 x 5 around it (clipped at the borders).
Frame Blurred(const Frame& f) {
    Frame out = f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= kWidth || v >= kHeight) continue;
                    const Color32 p = f.at(u, v);
                    r += p.r, g += p.g, b += p.b, ++n;
                }
            out.pixels[size_t(y) * kWidth + size_t(x)] =
                Color32(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), 255);
        }
    return out;
}

Difference Differ(const Frame& a, const Frame& b) {
    Difference d;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Color32 p = a.pixels[i], q = b.pixels[i];
        const int r = std::abs(p.r - q.r), g = std::abs(p.g - q.g), bl = std::abs(p.b - q.b);
        d.mean += (r + g + bl) / 3.0;
        d.farOff += std::max({r, g, bl}) > 51;
    }
    d.mean /= double(a.pixels.size());
    d.farOff /= double(a.pixels.size());
    return d;
}

TEST_F(MountainViewTest, ThroughItsPictureLooksAsDrawnDirectly) {
    struct View {
        float km, pitch, heading, roll;
    };
    // Ahead, turned so that it stands off the middle or at the edge, tilted up and rolled.
    const View views[] = {{1, 0, 0, 0},     {1, -4, 18, 0}, {5, 3, -9, 20},
                          {10, 0, 14, -15}, {55, 0, 21, 0}, {100, -2, -5, 30}};
    for (const View& v : views) {
        SCOPED_TRACE(std::to_string(int(v.km)) + " km, turned " + std::to_string(v.heading) +
                     ", rolled " + std::to_string(v.roll));
        arCamera_->transform()->SetLocalRotation(
            engine::Quaternion::Euler(v.pitch, v.heading, v.roll));
        mountain_->impostor = false;
        const Frame direct = Render(v.km * 1000, true);
        mountain_->impostor = true;
        const Frame cached = Render(v.km * 1000, true);
        ASSERT_TRUE(mountain_->impostorState());
        EXPECT_GT(mountain_->impostorState()->renders(), 0);
        const Frame without = Render(v.km * 1000, false);
        const int covered = Compare(direct, without).count;
        ASSERT_GT(covered, 200) << "the mountain is in view";
        // Resampled, a pixel takes a little of its neighbours: the snow's speckles and the
        // silhouette shift by up to half a pixel either way, which evens out over a few
        // pixels, while the picture a texel off (or worse) does not. Over the mountain, the
        // blurred frames differ by under 1.5 of 255 a channel (a texel off: 1.6 to 1.9);
        // a far mountain is mostly outline, where resampling changes more (a texel off:
        // 4.8 to 4.9).
        const double share = double(kWidth) * kHeight / covered;
        const double blurred = Differ(Blurred(direct), Blurred(cached)).mean * share;
        EXPECT_LT(blurred, covered > 20000 ? 1.5 : 4.5) << covered << " pixels of mountain";
        // Far off (by a fifth of the range): only a few pixels on the outline and the snow's
        // sharpest edges, under 0.2 % of the frame (a texel off: up to 0.33 %).
        EXPECT_LT(Differ(direct, cached).farOff, 0.002);
    }
}

TEST_F(MountainViewTest, ItsPictureHidesWhatALaterCameraKeepingTheDepthDrawsBehindIt) {
    mountain_->impostor = true;
    const Frame without = Render(5000, false);
    const Frame with = Render(5000, true);
    const Coverage mountain = Compare(with, without);
    ASSERT_GT(mountain.count, 200);
    // A camera after the mountain's, the same view, that keeps the depth it finds: a wall
    // far behind the mountain shows only around it.
    engine::SceneObject* o = host_->MakeObject("Backdrop Camera");
    o->transform()->SetPosition(arCamera_->transform()->position());
    o->transform()->SetRotation(arCamera_->transform()->rotation());
    auto* backdrop = o->AddComponent<engine::Camera>();
    backdrop->fieldOfView = arCamera_->fieldOfView;
    backdrop->nearClipPlane = arCamera_->nearClipPlane;
    backdrop->farClipPlane = arCamera_->farClipPlane;
    backdrop->clearFlags = engine::CameraClearFlags::Nothing;
    backdrop->cullingMask = 1 << 12;
    backdrop->depth = arCamera_->depth + 1;
    engine::SceneObject* wall = host_->MakeObject("Wall");
    wall->SetLayer(12);
    wall->transform()->SetPosition({0, 0, 20000});
    wall->transform()->SetLocalScale({100000, 100000, 1});
    auto* renderer = wall->AddComponent<engine::MeshRenderer>();
    renderer->sharedMesh = quad_;
    renderer->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
    renderer->sharedMaterial->SetColor(Color(1, 0, 1, 1));
    renderer->sharedMaterial->cull = engine::CullMode::Off;
    const Frame behind = Render(5000, true);
    int hidden = 0, shown = 0, others = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (mountain.covers(x, y))
                hidden += behind.at(x, y) == with.at(x, y);
            else if (behind.at(x, y) == Color32(255, 0, 255, 255))
                ++shown;
            else
                ++others;
        }
    EXPECT_EQ(hidden, mountain.count);
    EXPECT_GT(shown, 0);
    // The outline's nearly transparent texels hide the wall without changing the picture.
    EXPECT_LT(others, mountain.count / 100);
}

TEST_F(MountainViewTest, ItsPictureIsDrawnAgainOnlyWhenTheDistanceOrTheViewCallsForIt) {
    mountain_->impostor = true;
    auto renders = [&] { return mountain_->impostorState()->renders(); };
    auto turn = [&](float heading) {
        arCamera_->transform()->SetLocalRotation(engine::Quaternion::Euler(0, heading, 0));
    };
    turn(0);
    Render(55000, true);
    ASSERT_TRUE(mountain_->impostorState());
    EXPECT_TRUE(mountain_->impostorState()->whole()) << "small enough to hold whole at 55 km";
    const int first = renders();
    EXPECT_EQ(first, 1);
    // The whole mountain in the picture: any turn, even one that loses it and finds it again,
    // is the same picture.
    for (float heading : {5.0f, 20.0f, 120.0f, -15.0f, 0.0f}) {
        turn(heading);
        Render(55000, true);
    }
    EXPECT_EQ(renders(), first);
    // A new distance is a new picture, once.
    Render(45000, true);
    EXPECT_EQ(renders(), first + 1);
    host_->Step();
    EXPECT_EQ(renders(), first + 1);
    // At 1 km the mountain fills more than the view: the picture covers the view and a
    // margin, so a small turn keeps it and a large one draws it again.
    Render(1000, true);
    EXPECT_FALSE(mountain_->impostorState()->whole());
    const int near = renders();
    turn(3);
    Render(1000, true);
    EXPECT_EQ(renders(), near);
    turn(40);
    Render(1000, true);
    EXPECT_EQ(renders(), near + 1);
    // A narrower field of view needs more pixels (a slightly narrower one does not); switched
    // off, the renderer keeps no picture.
    arCamera_->fieldOfView = 46;
    host_->Step();
    EXPECT_EQ(renders(), near + 1);
    arCamera_->fieldOfView = 30;
    host_->Step();
    EXPECT_EQ(renders(), near + 2);
    mountain_->SetEnabled(false);
    EXPECT_EQ(mountain_->impostorState()->width(), 0);
}

}  // namespace
