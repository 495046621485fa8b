// The live feed in a small camera scene (tests/fixtures/camera_feed): field-of-view matching
// for portrait and landscape screens, the camera matrix, the front camera's rate, the
// per-frame copy with pause and play, capture errors, and a new texture after disposal.
#include "app/screens/camera/open_cv_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "app/core/global_script.h"
#include "app/screens/camera/debug_test.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture2d.h"
#include "tests/app/screens/camera/camera_feed_scene.h"
#include "tests/support/capture_files.h"
#include "tests/support/test_host.h"

namespace {

using engine::CameraCapture;
using ErrorCode = engine::CameraCapture::ErrorCode;

// The tests share one path: Load builds a host and scene around a chosen capture source, RunToFeed
// steps it until the feed has its first frame, and the checks then read the feed, its capture
// component, the cameras and the log. Capture settings are static, so they are put in place before
// the first step. The feed, capture and camera pointers stay valid only until the next Load or
// TearDown replaces the host. The camera matrix test needs no host, since it calls a static
// function.
constexpr double kPi = 3.14159265358979;

class FeedTest : public ::testing::Test {
protected:
    // Ends the world while the fixture's other members still exist; the raw pointers below must
    // not be used afterwards.
    void TearDown() override { host.reset(); }

    /// A host with a screen of that size and the fixture scene loaded, not yet stepped.
    /// `configure` sets up the run's capture further before the scene starts it.
    void Load(int screenWidth, int screenHeight, const std::string& source,
              const std::function<void()>& configure = {}) {
        testing_support::TestHostOptions o;
        o.width = screenWidth;
        o.height = screenHeight;
        host.reset();
        host = std::make_unique<testing_support::TestHost>(o);
        CameraCapture::SetSource(source);
        if (configure) configure();
        GlobalScript::Instance();  // the application object, before the scene reads it

        ASSERT_TRUE(testing_support::LoadCameraFeedScene(host->world()));

        feed = engine::SceneObject::Find("Feed")->GetComponent<OpenCVTest>();
        capture = feed->GetComponent<CameraCapture>();
        arCamera = engine::SceneObject::Find("AR Camera")->GetComponent<engine::Camera>();
        ASSERT_TRUE(feed && capture && arCamera);
    }

    /// Steps until the feed is initialised: start, a frame's wait, then the first frame.
    bool RunToFeed() {
        return host->RunUntil([&] { return feed->IsInitialized(); }, 10);
    }

    // OpenCV stores colours as blue, green, red, so Scalar(255, 0, 0) is blue. Row 0 is the top:
    // at a height of 640, rows 0 to 319 are red and 320 to 639 blue, which lets a test tell an
    // upside-down picture.
    cv::Mat RedOverBlue(int width, int height) const {
        cv::Mat picture(height, width, CV_8UC3, cv::Scalar(255, 0, 0));
        picture.rowRange(0, height / 2).setTo(cv::Scalar(0, 0, 255));
        return picture;
    }

    // Declared before the host, so it is destroyed after it.
    testing_support::CaptureFiles files;
    std::unique_ptr<testing_support::TestHost> host;
    // Not owned here; each Load points these three at the objects of the new scene.
    OpenCVTest* feed = nullptr;
    CameraCapture* capture = nullptr;
    engine::Camera* arCamera = nullptr;
};

struct FovCase {
    const char* name;
    int screenWidth, screenHeight, frameWidth, frameHeight;
    // Half of visibleRows, as the quad measures one unit per frame pixel.
    float orthographicSize;
    // The larger of the two screen-to-frame scales fills the screen. For 1920x1080 and 640x480
    // these are 3 and 2.25, so 1080 / 3 = 360 rows show.
    double visibleRows;       // frame rows the screen shows vertically
    double tolerance = 1e-3;  // degrees
};

class FieldOfViewTest : public FeedTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(FieldOfViewTest, TheVirtualCameraSeesWhatTheScreenShowsOfTheFrame) {
    const FovCase& c = GetParam();
    Load(c.screenWidth, c.screenHeight,
         "file:" + files.Image("frame.png", RedOverBlue(c.frameWidth, c.frameHeight)).string());
    // Opened before the steps, because the counted lines are written during initialisation.
    engine::LogCapture log(true);
    ASSERT_TRUE(RunToFeed());

    // The focal length in pixels is the longer frame side. With 640 visible rows and f = 640 the
    // angle is 2 * atan(0.5) = 53.13 degrees; with 360 rows it is 2 * atan(0.28125), about 31.42.
    const double f = std::max(c.frameWidth, c.frameHeight);
    const double expected = 2 * std::atan(c.visibleRows / (2 * f)) * 180 / kPi;
    EXPECT_NEAR(arCamera->fieldOfView, expected, c.tolerance);
    EXPECT_FLOAT_EQ(arCamera->nearClipPlane, 0.01f);
    EXPECT_FLOAT_EQ(engine::Camera::main()->orthographicSize, c.orthographicSize);
    EXPECT_EQ(feed->transform()->localScale(),
              engine::Vector3(float(c.frameWidth), float(c.frameHeight), 1));

    // The picture, upright, in its own texture on the quad.
    ASSERT_TRUE(feed->texture);
    EXPECT_EQ(feed->texture->width(), c.frameWidth);
    EXPECT_EQ(feed->texture->height(), c.frameHeight);
    EXPECT_FALSE(feed->texture->hasMipmaps());
    // Texture rows count from the bottom, so the last row is the top of the picture and must be
    // red.
    EXPECT_EQ(feed->texture->GetPixel(0, c.frameHeight - 1), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(feed->texture->GetPixel(0, 0), engine::Color(0, 0, 1, 1));
    auto* quad = feed->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(quad->material()->mainTexture(), feed->texture);
    EXPECT_TRUE(quad->sharedMesh);

    EXPECT_EQ(log.Count("OpenCVTest: camera feed initialized"), 1);
    EXPECT_EQ(log.Count("OpenCVTest: arCamera vertical field of view"), 1);
    EXPECT_EQ(log.Count("OpenCVTest: fovx "), 1);
    EXPECT_EQ(log.Count("OpenCVTest: fovXScale "), 1);
}

// The name function's results become part of the test names, so gtest needs them unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Screens, FieldOfViewTest,
    ::testing::Values(
        // 53.13 degrees: the frame's height fills the portrait screen.
        FovCase{"Portrait", 1080, 1920, 480, 640, 320, 640},
        // About 31.4 degrees: the width fills the landscape screen, 360 of 480 rows show.
        FovCase{"Landscape", 1920, 1080, 640, 480, 180, 360},
        // Equal scales take the height case.
        FovCase{"EqualScales", 720, 1280, 360, 640, 320, 640},
        FovCase{"SquareOnPortrait", 1080, 1920, 500, 500, 250, 500},
        // OpenCV takes the image size in whole pixels, so 281.25 visible rows count as 281
        // in its angle: 0.03 degrees narrower than the exact 31.417.
        FovCase{"SquareOnLandscape", 1920, 1080, 500, 500, 140.625f, 281.25, 0.05},
        FovCase{"OddWidth", 1080, 1920, 481, 640, 320, 640}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMatrixTest, FocalLengthIsTheLongerSideAndThePrincipalPointTheCentre) {
    struct {
        float width, height;
        // In the last row the focal length drops the fraction, 640.7 to 640, while the centre
        // keeps it, about 320.35 and 240.125. The halves are taken in float and then widened,
        // because the comparison below allows no difference.
        double f, cx, cy;
    } cases[] = {{480, 640, 640, 240, 320},
                 {640, 480, 640, 320, 240},
                 {500, 500, 500, 250, 250},
                 {481, 640, 640, 240.5, 320},  // odd width: half a pixel, not rounded
                 {640.7f, 480.25f, 640, double(640.7f / 2), double(480.25f / 2)}};
    for (const auto& c : cases) {
        const cv::Mat k = OpenCVTest::CreateCameraMatrix(c.width, c.height);
        // Type and size come first, since cv::norm throws when its two matrices differ in either.
        ASSERT_EQ(k.type(), CV_64FC1);
        ASSERT_EQ(k.size(), cv::Size(3, 3));
        const cv::Mat expected = (cv::Mat_<double>(3, 3) << c.f, 0, c.cx, 0, c.f, c.cy, 0, 0, 1);
        EXPECT_EQ(cv::norm(k, expected, cv::NORM_INF), 0) << c.width << " x " << c.height;
    }
}

TEST_F(FeedTest, TheFrontCameraAsksFor15FramesTheBackKeepsTheScenesRate) {
    for (bool front : {true, false}) {
        Load(720, 1280, "synthetic");
        // Load has not stepped the scene yet, so the choice is in place when the feed starts.
        GlobalScript::Instance()->LocalSaveData.Options.IsFrontCamera = front;
        host->Step(2);
        EXPECT_EQ(capture->requestedIsFrontFacing, front);
        EXPECT_FLOAT_EQ(capture->requestedFPS, front ? 15.0f : 24.0f);
        // The requested values can be read after two steps; the third brings the first frame.
        host->Step();
        EXPECT_TRUE(feed->IsInitialized());
    }
}

/// The colour of the texture's top-left texel: 'R', 'G', 'B', 'W' or '?'.
char TopLeft(const engine::Texture2D& t) {
    const engine::Color32 c(t.GetPixel(0, t.height() - 1));
    // A margin for colours altered by video coding: a channel of 236 still passes for 255, 235
    // does not.
    auto near = [&](int r, int g, int b) {
        return std::abs(c.r - r) < 20 && std::abs(c.g - g) < 20 && std::abs(c.b - b) < 20;
    };
    return near(255, 0, 0)       ? 'R'
           : near(0, 255, 0)     ? 'G'
           : near(0, 0, 255)     ? 'B'
           : near(255, 255, 255) ? 'W'
                                 : '?';
}

TEST_F(FeedTest, PauseKeepsTheLastFrameOnTheQuadAndPlayCopiesAgain) {
    const cv::Scalar red(0, 0, 255), green(0, 255, 0), blue(255, 0, 0), white(255, 255, 255);
    // Four different colours, so the texture tells which picture of the video was copied last.
    Load(1280, 720, "file:" + files.Video("four.avi", {red, green, blue, white}).string());
    EXPECT_FALSE(feed->IsPlaying());
    feed->OnPause();  // before initialisation: nothing
    ASSERT_TRUE(RunToFeed());
    EXPECT_TRUE(feed->IsPlaying());
    EXPECT_EQ(TopLeft(*feed->texture), 'R');
    host->Step(2);
    EXPECT_EQ(TopLeft(*feed->texture), 'G');

    feed->OnPause();
    EXPECT_FALSE(feed->IsPlaying());
    EXPECT_TRUE(feed->IsInitialized());
    // Long enough for further pictures to arrive if copying went on.
    host->Step(6);
    EXPECT_EQ(TopLeft(*feed->texture), 'G');
    feed->OnPause();  // already paused: nothing changes
    feed->OnPlay();
    EXPECT_TRUE(feed->IsPlaying());
    host->Step();
    // Blue directly follows green in the video, so the pause skipped no picture.
    EXPECT_EQ(TopLeft(*feed->texture), 'B');
}

/// A stand-in camera that opens and never gives a picture.
struct SilentSource : engine::FrameSource {
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    // Neither a picture nor an error, so only the capture's timeout can end the wait.
    engine::ReadStatus Read(cv::Mat&, std::string&) override { return engine::ReadStatus::NotYet; }
    std::string description() const override { return "a silent camera"; }
};

struct FeedErrorCase {
    const char* name;
    // "file:text" is a marker: the parameters are made without a fixture, so the test body swaps
    // in the path of a real text file.
    std::string source;
    ErrorCode code;
};

class FeedErrorTest : public FeedTest, public ::testing::WithParamInterface<FeedErrorCase> {};

TEST_P(FeedErrorTest, ACaptureErrorReachesTheFeedAndIsOnlyLogged) {
    const FeedErrorCase& c = GetParam();
    std::string source = c.source;
    if (source == "file:text") source = "file:" + files.Text("notes.txt", "hello").string();
    Load(720, 1280, source, [&] {
        if (c.code != ErrorCode::Timeout) return;
        CameraCapture::SetTimeout(0.1);
        CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
            return std::make_unique<SilentSource>();
        });
    });
    const float fov = arCamera->fieldOfView;
    engine::LogCapture log;
    host->RunUntil([&] { return log.Contains("OpenCVTest: camera feed error"); }, 1000);
    EXPECT_EQ(log.Count(std::string("OpenCVTest: camera feed error ") + engine::ToString(c.code)),
              1);
    EXPECT_FALSE(feed->IsInitialized());
    EXPECT_FALSE(feed->IsPlaying());
    EXPECT_FALSE(feed->texture);
    EXPECT_EQ(arCamera->fieldOfView, fov);
    feed->OnPlay();  // does nothing before initialisation
    EXPECT_FALSE(log.Contains("CameraCapture::Play()"));
    host->Step(3);
    EXPECT_EQ(host->world().exceptionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FeedErrorTest,
    ::testing::Values(FeedErrorCase{"NoDevice", "device:99", ErrorCode::NoCameraDevice},
                      FeedErrorCase{"NotAVideo", "file:text", ErrorCode::Unspecified},
                      FeedErrorCase{"Silent", "device:0", ErrorCode::Timeout}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedTest, ADisposalReleasesTheTextureAndANewInitialisationMakesANewOne) {
    Load(720, 1280, "synthetic");
    ASSERT_TRUE(RunToFeed());
    // Holding the old texture serves two checks: its use count shows who else still owns it, and
    // its address cannot be reused, so the comparison with the new texture means something.
    std::shared_ptr<engine::Texture2D> first = feed->texture;
    engine::LogCapture log(true);
    capture->Dispose();
    EXPECT_EQ(log.Count("OpenCVTest: camera feed disposed"), 1);
    EXPECT_FALSE(feed->IsInitialized());
    EXPECT_FALSE(feed->texture);
    EXPECT_EQ(first.use_count(), 1);  // the quad's material let go too
    // The feed must also get through frames without a texture.
    host->Step(2);

    capture->Initialize();
    host->Step();
    ASSERT_TRUE(feed->IsInitialized());
    ASSERT_TRUE(feed->texture);
    EXPECT_NE(feed->texture, first);
    EXPECT_EQ(feed->GetComponent<engine::MeshRenderer>()->material()->mainTexture(), feed->texture);
}

TEST_F(FeedTest, DebugTestLogsTheFieldOfViewEveryFrameWhileItHasACamera) {
    Load(720, 1280, "synthetic");
    auto* debug = host->MakeObject("Debug")->AddComponent<DebugTest>();
    debug->targetCamera = arCamera;
    engine::LogCapture log(true);
    host->Step(5);
    // The feed initialises in the third of five steps, and that step already logs the new angle:
    // two lines with 60, three with 53.13.
    EXPECT_EQ(log.Count("DebugTest: fieldOfView 60"), 2);     // before the feed set it
    EXPECT_EQ(log.Count("DebugTest: fieldOfView 53.13"), 3);  // and after
    debug->targetCamera.Reset();
    // Drops the earlier lines, so the check sees only the three steps without a camera.
    log.Clear();
    host->Step(3);
    EXPECT_FALSE(log.Contains("DebugTest"));
}

}  // namespace
