// Painting through whole frames on an offscreen context, read back from the 512 x 512 paint
// texture. The fixture scene (tests/fixtures/paint) has a 64 x 64 screen seen by an
// orthographic main camera (32 pixels a unit), the plane filling its middle 32 x 32 pixels,
// a collider in front of the plane's left half and a larger one behind it; the draw
// camera's background is grey and the brush is a 0.25-unit quad, 64 texels a side.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/camera/paint_test.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace {

using engine::TouchPhase;
using engine::Vector2;

constexpr int kTexture = PaintTest::kTextureSize;
constexpr int kHalfDab = 32;  // texels

enum class Texel { Background, Light, Dark, Other };

/// The paint texture as read back, bottom row first.
struct PaintImage {
    std::vector<uint8_t> bytes;

    engine::Color32 At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kTexture + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
    Texel KindAt(int x, int y) const {
        const engine::Color32 c = At(x, y);
        if (c.a != 255) return Texel::Other;
        if (c.r >= 250 && c.g >= 250 && c.b >= 250) return Texel::Light;
        if (c.r <= 5 && c.g <= 5 && c.b <= 5) return Texel::Dark;
        if (c.r >= 120 && c.r <= 135 && c.g == c.r && c.b == c.r) return Texel::Background;
        return Texel::Other;
    }
    int Count(Texel kind) const {
        int n = 0;
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x) n += KindAt(x, y) == kind;
        return n;
    }
    /// Width and height of the box around every texel of `kind` (0 x 0 for none).
    Vector2 Extent(Texel kind) const {
        int minX = kTexture, minY = kTexture, maxX = -1, maxY = -1;
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x)
                if (KindAt(x, y) == kind) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        if (maxX < 0) return {0, 0};
        return {float(maxX - minX + 1), float(maxY - minY + 1)};
    }
};

/// The texel under a screen pixel of the plane (with the plane unscaled).
Vector2 TexelOf(Vector2 screen) {
    return {screen.x * 16 - 256, screen.y * 16 - 256};
}

// Screen pixels on the plane (A lies behind the collider in front of its left half).
constexpr Vector2 kA{24, 40}, kB{40, 20}, kC{32, 32};

class PaintGpuTest : public render_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        testing_support::TestHostOptions options =
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/paint");
        options.width = render_test::kSize;
        options.height = render_test::kSize;
        options.openStore = false;
        host = std::make_unique<testing_support::TestHost>(options);
        engine::FrameRenderer::Install(host->world());
        ASSERT_TRUE(engine::SceneManager::LoadScene("Paint"));
        painter = engine::SceneObject::Find("Painter")->GetComponent<PaintTest>();
        ASSERT_NE(painter, nullptr);
    }
    void TearDown() override { host.reset(); }

    /// Starts the painter and lets its clear run: from then on dabs accumulate.
    void StartPainting() {
        host->Step(3);
        painter->IsPainting = true;
    }

    static void Finger(int id, TouchPhase phase, Vector2 screen) {
        engine::Input::QueueTouch(id, phase, screen);
    }

    PaintImage Read() {
        auto texture = std::dynamic_pointer_cast<engine::RenderTexture>(
            painter->planeMaterial->GetTexture("_MainTex2"));
        EXPECT_TRUE(texture) << "the plane's material has no paint texture";
        if (!texture) return {std::vector<uint8_t>(size_t(kTexture) * kTexture * 4, 0)};
        device().BeginTarget(texture->GetNativeTarget());
        return {device().ReadPixels({0, 0, kTexture, kTexture})};
    }

    /// A dab of `kind` centred on `texel`, `halfWidth` x 32 texels each side, and not beyond.
    static void ExpectDab(const PaintImage& image, Vector2 texel, Texel kind,
                          int halfWidth = kHalfDab) {
        const int x = int(texel.x), y = int(texel.y);
        SCOPED_TRACE("dab at texel " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(image.KindAt(x, y), kind);
        EXPECT_EQ(image.KindAt(x - halfWidth + 2, y - kHalfDab + 2), kind);
        EXPECT_EQ(image.KindAt(x + halfWidth - 2, y + kHalfDab - 2), kind);
        EXPECT_NE(image.KindAt(x - halfWidth - 2, y), kind);
        EXPECT_NE(image.KindAt(x + halfWidth + 2, y), kind);
        EXPECT_NE(image.KindAt(x, y - kHalfDab - 2), kind);
        EXPECT_NE(image.KindAt(x, y + kHalfDab + 2), kind);
    }

    std::unique_ptr<testing_support::TestHost> host;
    PaintTest* painter = nullptr;
};

TEST_F(PaintGpuTest, StartBindsTheTextureToThePlaneAndWipesItToTheBackground) {
    host->Step(3);
    auto texture = painter->planeMaterial->GetTexture("_MainTex2");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), kTexture);
    EXPECT_EQ(texture->height(), kTexture);
    auto* drawCamera = engine::SceneObject::Find("Draw Camera")->GetComponent<engine::Camera>();
    EXPECT_EQ(drawCamera->targetTexture, texture);
    EXPECT_EQ(Read().Count(Texel::Background), kTexture * kTexture);
    EXPECT_EQ(drawCamera->clearFlags, engine::CameraClearFlags::Depth) << "left accumulating";
}

TEST_F(PaintGpuTest, ASwipeLeavesOneDabPerFrameWhereTheFingerWasAndNothingBetween) {
    StartPainting();
    Finger(0, TouchPhase::Began, kA);
    host->Step();
    Finger(0, TouchPhase::Moved, kB);
    host->Step();
    Finger(0, TouchPhase::Moved, kC + Vector2(0, 6));
    host->Step();

    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kA), Texel::Light);  // through the collider in front
    ExpectDab(image, TexelOf(kB), Texel::Light);
    ExpectDab(image, TexelOf(kC + Vector2(0, 6)), Texel::Light);
    // Halfway from A to B lies outside every dab: nothing is drawn between frames.
    EXPECT_EQ(image.KindAt(256, 224), Texel::Background);
    EXPECT_NEAR(image.Count(Texel::Light), 3 * 64 * 64, 3 * 4 * 64);
    EXPECT_EQ(image.Count(Texel::Other), 0);
}

TEST_F(PaintGpuTest, SwitchingToTheDarkBrushKeepsTheLightStrokes) {
    StartPainting();
    Finger(0, TouchPhase::Began, kA);
    host->Step();
    Finger(0, TouchPhase::Ended, kA);
    host->Step();
    painter->IsPaintLight = false;
    Finger(0, TouchPhase::Began, kB);
    host->Step(2);

    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kA), Texel::Light);
    ExpectDab(image, TexelOf(kB), Texel::Dark);
}

struct AfterTouchDown {
    const char* name;
    bool hasEvent;
    TouchPhase phase;
    Vector2 at;
};
void PrintTo(const AfterTouchDown& c, std::ostream* os) {
    *os << c.name;
}

class PaintAfterTouchDownTest : public PaintGpuTest,
                                public ::testing::WithParamInterface<AfterTouchDown> {};

// The finger paints light as it touches down; the brush then turns dark, so any later dab
// would show.
TEST_P(PaintAfterTouchDownTest, OnlyTheTouchDownPaints) {
    const AfterTouchDown& c = GetParam();
    StartPainting();
    Finger(0, TouchPhase::Began, kA);
    host->Step();
    painter->IsPaintLight = false;
    if (c.hasEvent) Finger(0, c.phase, c.at);
    host->Step(4);

    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kA), Texel::Light);
    EXPECT_EQ(image.Count(Texel::Dark), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, PaintAfterTouchDownTest,
    ::testing::Values(AfterTouchDown{"Resting", false, TouchPhase::Moved, kA},
                      AfterTouchDown{"MovedToTheSamePoint", true, TouchPhase::Moved, kA},
                      AfterTouchDown{"LiftedElsewhere", true, TouchPhase::Ended, kB},
                      AfterTouchDown{"CancelledElsewhere", true, TouchPhase::Canceled, kB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintGpuTest, ARestingFingerPaintsAgainOnceItMoves) {
    StartPainting();
    Finger(0, TouchPhase::Began, kA);
    host->Step(3);
    painter->IsPaintLight = false;
    Finger(0, TouchPhase::Moved, kB);
    host->Step();

    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kA), Texel::Light);
    ExpectDab(image, TexelOf(kB), Texel::Dark);
}

struct TouchEvent {
    int finger;
    TouchPhase phase;
    Vector2 at;
};
struct Gesture {
    const char* name;
    bool painting;
    std::vector<std::vector<TouchEvent>> frames;
};
void PrintTo(const Gesture& g, std::ostream* os) {
    *os << g.name;
}

class PaintNothingTest : public PaintGpuTest, public ::testing::WithParamInterface<Gesture> {};

TEST_P(PaintNothingTest, LeavesTheTextureUntouched) {
    const Gesture& g = GetParam();
    StartPainting();
    painter->IsPainting = g.painting;
    for (const auto& frame : g.frames) {
        for (const TouchEvent& e : frame) Finger(e.finger, e.phase, e.at);
        host->Step();
    }
    host->Step();
    EXPECT_EQ(Read().Count(Texel::Background), kTexture * kTexture);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, PaintNothingTest,
    ::testing::Values(Gesture{"TwoFingers",
                              true,
                              {{{0, TouchPhase::Began, kA}, {1, TouchPhase::Began, kB}},
                               {{0, TouchPhase::Moved, kC},
                                {1, TouchPhase::Moved, kB + Vector2(2, 2)}},
                               {{1, TouchPhase::Moved, kA}}}},
                      // Over the collider in front of the plane, then over the one behind it only.
                      Gesture{"OutsideThePlane",
                              true,
                              {{{0, TouchPhase::Began, {8, 32}}},
                               {{0, TouchPhase::Moved, {8, 8}}},
                               {{0, TouchPhase::Moved, {56, 56}}},
                               {{0, TouchPhase::Moved, {32, 60}}}}},
                      Gesture{"PaintingOff",
                              false,
                              {{{0, TouchPhase::Began, kA}},
                               {{0, TouchPhase::Moved, kB}},
                               {{0, TouchPhase::Moved, kC}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintGpuTest, ClearWipesTheStrokesAndDabsAccumulateAgainAfterwards) {
    StartPainting();
    Finger(0, TouchPhase::Began, kA);
    host->Step();
    Finger(0, TouchPhase::Ended, kA);
    painter->Clear();
    host->Step(2);
    EXPECT_EQ(Read().Count(Texel::Background), kTexture * kTexture);
    EXPECT_TRUE(painter->IsPainting) << "a clear leaves painting on";

    Finger(0, TouchPhase::Began, kB);
    host->Step();
    Finger(0, TouchPhase::Moved, kC);
    host->Step();
    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kB), Texel::Light);
    ExpectDab(image, TexelOf(kC), Texel::Light);
}

TEST_F(PaintGpuTest, ClearBeforeStartWipesOnceTheDrawCameraExists) {
    painter->Clear();  // the painter has woken but not started: no draw camera yet
    StartPainting();
    EXPECT_EQ(Read().Count(Texel::Background), kTexture * kTexture);

    Finger(0, TouchPhase::Began, kA);
    host->Step();
    Finger(0, TouchPhase::Moved, kB);
    host->Step(3);
    const PaintImage image = Read();
    ExpectDab(image, TexelOf(kA), Texel::Light);
    ExpectDab(image, TexelOf(kB), Texel::Light);
}

struct Stretch {
    const char* name;
    engine::Vector3 planeScale;
    Vector2 dab;  // texels wide and high
};
void PrintTo(const Stretch& s, std::ostream* os) {
    *os << s.name;
}

class PaintStretchTest : public PaintGpuTest, public ::testing::WithParamInterface<Stretch> {};

// The plane is stretched by x / z over the picture; the dab is narrowed by z / x in the
// square texture so that it looks as wide as high on the plane.
TEST_P(PaintStretchTest, NarrowsTheDabByThePlanesStretch) {
    const Stretch& s = GetParam();
    engine::SceneObject::Find("Plane")->transform()->SetLocalScale(s.planeScale);
    StartPainting();
    Finger(0, TouchPhase::Began, kC);  // the plane's centre whatever its scale
    host->Step();

    const Vector2 extent = Read().Extent(Texel::Light);
    EXPECT_NEAR(extent.x, s.dab.x, 1);
    EXPECT_NEAR(extent.y, s.dab.y, 1);
}

INSTANTIATE_TEST_SUITE_P(Planes, PaintStretchTest,
                         ::testing::Values(Stretch{"Square", {1, 1, 1}, {64, 64}},
                                           Stretch{"Wide", {1.5f, 1, 0.75f}, {32, 64}},
                                           Stretch{"Tall", {0.5f, 1, 1}, {128, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
