// The live feed when the screen changes size or turns (a window resized, a phone rotated):
// the picture is fitted again as a fresh start at the new size would fit it, in the same
// frame; a turned screen gets frames of its own orientation; a frozen picture stays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/global_script.h"
#include "app/screens/camera/open_cv_test.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "tests/app/screens/camera/camera_feed_scene.h"
#include "tests/support/test_host.h"

namespace {

struct Size {
    int width, height;
};

/// What fitting decides: the quad's size, the main camera's half height and the virtual
/// camera's field of view.
struct Fit {
    engine::Vector3 quad;
    float orthographicSize = 0;
    float fieldOfView = 0;
};

class FeedRefitTest : public ::testing::Test {
protected:
    void TearDown() override { host.reset(); }

    void Start(Size screen) {
        testing_support::TestHostOptions o;
        o.width = screen.width;
        o.height = screen.height;
        host.reset();
        host = std::make_unique<testing_support::TestHost>(o);
        engine::CameraCapture::SetSource("synthetic");
        GlobalScript::Instance();
        ASSERT_TRUE(testing_support::LoadCameraFeedScene(host->world()));
        feed = engine::SceneObject::Find("Feed")->GetComponent<OpenCVTest>();
        arCamera = engine::SceneObject::Find("AR Camera")->GetComponent<engine::Camera>();
        ASSERT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 10));
    }

    /// What the desktop host does when its window changes size.
    void Resize(Size screen) {
        engine::Screen::SetSize(screen.width, screen.height);
        engine::Screen::RequestRefit();
    }

    Fit Now() const {
        return {feed->transform()->localScale(), engine::Camera::main()->orthographicSize,
                arCamera->fieldOfView};
    }

    /// The quad covers the screen and, along one axis, exactly.
    static void ExpectCovers(const Fit& f, Size screen) {
        const float visibleH = 2 * f.orthographicSize;
        const float visibleW = visibleH * float(screen.width) / float(screen.height);
        EXPECT_LE(visibleW, f.quad.x * 1.0001f);
        EXPECT_LE(visibleH, f.quad.y * 1.0001f);
        EXPECT_TRUE(std::abs(visibleW - f.quad.x) < 0.01f || std::abs(visibleH - f.quad.y) < 0.01f)
            << visibleW << " x " << visibleH << " of " << f.quad.x << " x " << f.quad.y;
    }

    std::unique_ptr<testing_support::TestHost> host;
    OpenCVTest* feed = nullptr;
    engine::Camera* arCamera = nullptr;
};

struct RefitCase {
    const char* name;
    std::vector<Size> sizes;  // the start, then each resize
};

class FeedResizeTest : public FeedRefitTest, public ::testing::WithParamInterface<RefitCase> {};

TEST_P(FeedResizeTest, EachResizeFitsThePictureAsAFreshStartAtThatSize) {
    const std::vector<Size>& sizes = GetParam().sizes;
    Start(sizes.front());
    for (size_t i = 1; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        Resize(sizes[i]);
        host->Step();
        ExpectCovers(Now(), sizes[i]);  // in the frame of the resize already
        ASSERT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 10));
        host->Step();
    }
    const Fit resized = Now();

    Start(sizes.back());
    host->Step();
    const Fit fresh = Now();
    EXPECT_EQ(resized.quad, fresh.quad);
    EXPECT_FLOAT_EQ(resized.orthographicSize, fresh.orthographicSize);
    EXPECT_FLOAT_EQ(resized.fieldOfView, fresh.fieldOfView);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FeedResizeTest,
                         ::testing::Values(RefitCase{"PortraitLandscapePortrait",
                                                     {{720, 1280}, {900, 600}, {720, 1280}}},
                                           RefitCase{"TallPhoneTurned",
                                                     {{1080, 2400}, {2400, 1080}}},
                                           RefitCase{"WiderWindow", {{540, 960}, {700, 960}}},
                                           RefitCase{"SmallToLarge", {{320, 480}, {1080, 2400}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedRefitTest, AFrozenPictureIsFittedAnewAndKeepsItsFrameUntilItPlaysAgain) {
    Start({720, 1280});
    feed->OnPause();
    const auto frozen = feed->texture;
    Resize({1280, 720});
    host->Step(3);
    EXPECT_EQ(feed->texture, frozen) << "the picture the shot froze";
    EXPECT_TRUE(feed->IsInitialized());
    const Fit f = Now();
    EXPECT_EQ(f.quad, engine::Vector3(720, 1280, 1));
    ExpectCovers(f, {1280, 720});
    // The frame's width fills the screen's: 405 of its rows show.
    EXPECT_NEAR(f.fieldOfView, 2 * std::atan(405.0 / 2560) * 180 / 3.14159265358979, 0.01);

    feed->OnPlay();
    host->Step();
    ASSERT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 10));
    EXPECT_EQ(feed->texture->width(), 1280) << "frames of the turned screen's orientation";
    EXPECT_EQ(feed->texture->height(), 720);
    ExpectCovers(Now(), {1280, 720});
}

}  // namespace
