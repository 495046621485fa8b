// The painter's set-up, per-frame brush placement and clean-up, without drawing: the scene
// is the fixture of the GPU tests (tests/fixtures/paint).
#include "app/screens/camera/paint_test.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "tests/support/test_host.h"

namespace {

using engine::Vector3;

// Loads the scene for each test without running a frame, so the painter has not started when a
// test body begins. Tests can therefore change the scene or the painter's flags first, and the
// first host->Step() starts it.
class PaintSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::TestHostOptions options =
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/paint");
        // The touch positions in these tests are pixels of a 64 x 64 screen, so changing the size
        // moves the points they hit.
        options.width = 64;
        options.height = 64;
        options.openStore = false;
        host = std::make_unique<testing_support::TestHost>(options);
        ASSERT_TRUE(engine::SceneManager::LoadScene("Paint"));
        painter = engine::SceneObject::Find("Painter")->GetComponent<PaintTest>();
        drawCameraObject = engine::SceneObject::Find("Draw Camera");
        ASSERT_NE(painter, nullptr);
        ASSERT_NE(drawCameraObject, nullptr);
    }

    // Null until the painter has started, because its start creates the brush, and null again once
    // the draw camera's object is destroyed.
    engine::SceneObject* Brush() const {
        return drawCameraObject ? drawCameraObject->FindChild("Brush") : nullptr;
    }

    std::unique_ptr<testing_support::TestHost> host;
    PaintTest* painter = nullptr;
    // A Ref tests false after its object is destroyed, which the clean-up tests rely on; a raw
    // pointer could not tell them.
    engine::Ref<engine::SceneObject> drawCameraObject;
};

TEST_F(PaintSetupTest, StartPutsOneHiddenBrushUnderTheDrawCameraAtItsTemplatePlacement) {
    // Both flags are set to the opposite of what is expected after the step, so the checks show
    // that starting resets them.
    painter->IsPainting = true;
    painter->IsPaintLight = false;
    host->Step();

    ASSERT_EQ(drawCameraObject->childCount(), 1u);
    engine::SceneObject* brush = Brush();
    ASSERT_NE(brush, nullptr);
    EXPECT_FALSE(brush->activeSelf());
    EXPECT_EQ(brush->layer(), 8);
    EXPECT_EQ(brush->transform()->localPosition(), Vector3(0, 0, 3));
    EXPECT_EQ(brush->transform()->localScale(), Vector3(0.25f, 0.25f, 1));
    EXPECT_FALSE(painter->IsPainting);
    EXPECT_TRUE(painter->IsPaintLight);

    auto* drawCamera = drawCameraObject->GetComponent<engine::Camera>();
    ASSERT_TRUE(drawCamera->targetTexture);
    EXPECT_GT(drawCamera->targetTexture->depth(), 0) << "a depth buffer was asked for";
    EXPECT_EQ(painter->planeMaterial->GetTexture("_MainTex2"), drawCamera->targetTexture);
}

TEST_F(PaintSetupTest, APaintingFrameShowsTheBrushAtTheTexturePointOfTheTouchForThatFrameOnly) {
    // At 32 pixels a unit the scale makes the plane 64 pixels wide and 48 high, so the touch has u
    // = 40 / 64 = 0.625 and v = (20 - 8) / 48 = 0.25. The brush then belongs at (0.25, -0.5), and
    // its width shrinks by z / x to 0.25 * 1.5 / 2 = 0.1875.
    engine::SceneObject::Find("Plane")->transform()->SetLocalScale({2, 1, 1.5f});
    host->Step(3);
    painter->IsPainting = true;
    // Screen pixel (40, 20) is the plane's uv (0.625, 0.25): the plane spans pixels 0..64
    // across and 8..56 up.
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, {40, 20});
    host->Step();

    engine::SceneObject* brush = Brush();
    ASSERT_TRUE(brush->activeSelf());
    const Vector3 p = brush->transform()->position();
    EXPECT_NEAR(p.x, 2 * 0.625f - 1, 1e-5);
    EXPECT_NEAR(p.y, 2 * 0.25f - 1, 1e-5);
    EXPECT_NEAR(p.z, 10, 1e-5);
    const Vector3 s = brush->transform()->localScale();
    EXPECT_NEAR(s.x, 0.25f * 1.5f / 2, 1e-6);
    EXPECT_FLOAT_EQ(s.y, 0.25f);
    EXPECT_FLOAT_EQ(s.z, 1);

    host->Step();  // the finger rests
    EXPECT_FALSE(brush->activeSelf());
}

// A wipe to a transparent background leaves nothing to blend over the picture, so the plane
// is not drawn until the next dab (shown in that dab's own frame); an opaque background
// shows even when nothing was painted.
class PlaneShownTest : public PaintSetupTest, public ::testing::WithParamInterface<float> {};

TEST_P(PlaneShownTest, OnlyWhenItsTextureCanShowSomething) {
    const float alpha = GetParam();
    // Set before the first step so that the wipe made at the start already uses this alpha.
    drawCameraObject->GetComponent<engine::Camera>()->backgroundColor = {0.5f, 0.5f, 0.5f, alpha};
    auto* shown = engine::SceneObject::Find("Plane")->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(shown, nullptr);
    const bool clearBackground = alpha == 0;
    host->Step(4);  // the first wipe
    EXPECT_EQ(painter->isBlank(), clearBackground);
    EXPECT_EQ(shown->enabled(), !clearBackground);

    painter->IsPainting = true;
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, {40, 20});
    host->Step();
    EXPECT_FALSE(painter->isBlank());
    EXPECT_TRUE(shown->enabled()) << "the frame of the first dab shows it";
    // Lifting the finger first keeps a later dab from making the plane visible again after the
    // wipe.
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, {40, 20});
    host->Step();

    painter->Clear();
    host->Step(4);
    EXPECT_EQ(shown->enabled(), !clearBackground);
}
INSTANTIATE_TEST_SUITE_P(BackgroundAlpha, PlaneShownTest, ::testing::Values(0.0f, 1.0f));

// A dab in the frame after the wipe's clear is not wiped: the plane keeps showing it.
TEST_F(PaintSetupTest, ADabJustAfterTheWipesClearKeepsThePlaneDrawn) {
    // With an opaque background the plane would stay visible whatever the painter did, and the
    // checks below would prove nothing.
    drawCameraObject->GetComponent<engine::Camera>()->backgroundColor = {0, 0, 0, 0};
    host->Step(4);
    painter->IsPainting = true;
    painter->Clear();
    host->Step();  // the clear's frame
    // Queued between the step that clears and the step that ends the wipe. The dab lands on the
    // cleared texture and survives, so ending the wipe must not mark the texture blank or hide the
    // plane.
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, {40, 20});
    host->Step();  // a dab, then the wipe ends
    host->Step(2);
    EXPECT_FALSE(painter->isBlank());
    EXPECT_TRUE(
        engine::SceneObject::Find("Plane")->GetComponent<engine::MeshRenderer>()->enabled());
}

TEST_F(PaintSetupTest, DestroyingThePainterRemovesWhatItMade) {
    host->Step();
    engine::Ref<engine::SceneObject> brush = Brush();
    engine::Ref<engine::RenderTexture> texture =
        drawCameraObject->GetComponent<engine::Camera>()->targetTexture.get();
    // Both must exist before the painter goes, or the checks for their removal would pass without
    // anything having been removed.
    ASSERT_TRUE(brush);
    ASSERT_TRUE(texture);

    engine::LogCapture log;
    engine::Destroy(painter->sceneObject());
    host->Step();

    EXPECT_FALSE(brush);
    EXPECT_FALSE(drawCameraObject) << "the draw camera's object is the painter's from its start";
    EXPECT_FALSE(texture);
    // Fetched through Resources because the painter, and its planeMaterial with it, is gone by
    // now. The material must have let go of the destroyed texture.
    auto material = engine::Resources::Load<engine::Material>("materials/PaintPlane");
    EXPECT_EQ(material->GetTexture("_MainTex2"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("Plane"), nullptr);
    EXPECT_EQ(log.Count("PaintTest: destroyed"), 1);
}

TEST_F(PaintSetupTest, APainterDestroyedBeforeItStartsLeavesTheDrawCameraAlone) {
    // No step has run, so the painter has not yet taken over the draw camera's object. Only after
    // its start does destroying the painter take that object along.
    engine::DestroyImmediate(painter->sceneObject());
    host->Step();
    EXPECT_TRUE(drawCameraObject);
    EXPECT_EQ(drawCameraObject->childCount(), 0u);
}

TEST(PaintTestAlone, WithoutItsSceneReferencesItSaysSoOnceAndIgnoresTouches) {
    testing_support::TestHost host;
    // Created after the host, so lines logged while the host is set up stay out of the exact count
    // below.
    engine::LogCapture log;
    auto* painter = host.MakeObject("Painter")->AddComponent<PaintTest>();
    painter->Clear();
    host.Step();
    painter->IsPainting = true;
    // Clear() before the start and touches after it both meet a painter without a camera. The
    // count of one line shows that neither they nor the further frames repeat the error.
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, {10, 10});
    host.Step();
    engine::Input::QueueTouch(0, engine::TouchPhase::Moved, {20, 10});
    host.Step(3);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "error: PaintTest::Start(): 'Painter' has no cameraObject with a Camera; nothing "
              "will be painted");
    EXPECT_EQ(host.world().exceptionCount(), 0);
}

}  // namespace
