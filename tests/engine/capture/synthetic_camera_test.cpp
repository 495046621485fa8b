// The synthetic camera: its horizon lies where the virtual camera, turned by the same
// attitude with the feed's field of view, sees the horizon; and it renders the same pixels
// for the same attitude and engine frame.
#include "engine/capture/synthetic_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <thread>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "tests/support/test_host.h"

namespace {

using engine::Quaternion;
using engine::SyntheticCamera;
using engine::Vector3;

constexpr int kWidth = 720, kHeight = 1280;  // a portrait frame, f = 1280
constexpr float kPi = 3.14159265f;

bool IsSky(const cv::Vec4b& p) {
    return p[2] > p[1];
}

/// The attitude of a phone held upright towards the horizon, then turned `heading` degrees
/// about the vertical, tilted `tilt` degrees up and rolled `roll` degrees about its view.
Quaternion Phone(float heading, float tilt, float roll) {
    // The sensor frame: z up. Upright is 90 degrees about x; the back camera looks along
    // the device's -z, so a roll turns about that axis.
    return Quaternion::AngleAxis(heading, {0, 0, 1}) * Quaternion::AngleAxis(90 + tilt, {1, 0, 0}) *
           Quaternion::AngleAxis(roll, {0, 0, 1});
}

struct HorizonCase {
    const char* name;
    float heading, tilt, roll;
};

class HorizonTest : public ::testing::TestWithParam<HorizonCase> {
protected:
    void SetUp() override {
        testing_support::TestHostOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.openStore = false;
        host = std::make_unique<testing_support::TestHost>(o);
        camera = host->MakeObject("AR Camera")->AddComponent<engine::Camera>();
        // The feed's field of view for a frame that fills the screen: 2 atan(H / 2f).
        camera->fieldOfView = 2 * std::atan(0.5f) * 180 / kPi;
    }

    /// The top-first image row at which the virtual camera sees the horizon in `column`.
    float HorizonRow(float column) const {
        float below = 0, above = float(kHeight);  // screen y from the bottom
        auto height = [&](float y) { return camera->ScreenPointToRay({column, y, 0}).direction.y; };
        if (height(below) * height(above) > 0) return -1;
        for (int i = 0; i < 60; ++i) {
            const float mid = 0.5f * (below + above);
            (height(mid) < 0 ? below : above) = mid;
        }
        return float(kHeight) - 0.5f * (below + above);
    }

    std::unique_ptr<testing_support::TestHost> host;
    engine::Camera* camera = nullptr;
};

TEST_P(HorizonTest, TheSyntheticHorizonIsTheVirtualCamerasHorizon) {
    const HorizonCase& c = GetParam();
    const Quaternion attitude = Phone(c.heading, c.tilt, c.roll);
    camera->transform()->SetLocalRotation(SyntheticCamera::ViewRotation(attitude));
    cv::Mat frame;
    SyntheticCamera(kWidth, kHeight).Render(attitude, 0, frame);
    for (float column : {kWidth * 0.1f, kWidth * 0.5f, kWidth * 0.9f}) {
        const float row = HorizonRow(column);
        ASSERT_GT(row, 4) << "column " << column;
        ASSERT_LT(row, kHeight - 4) << "column " << column;
        const int x = int(column), y = int(std::floor(row));
        EXPECT_TRUE(IsSky(frame.at<cv::Vec4b>(y - 3, x)))
            << "above the horizon at " << x << ", " << y;
        EXPECT_FALSE(IsSky(frame.at<cv::Vec4b>(y + 3, x)))
            << "below the horizon at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Attitudes, HorizonTest,
                         ::testing::Values(HorizonCase{"Upright", 0, 0, 0},
                                           HorizonCase{"TiltedUp10", 0, 10, 0},
                                           HorizonCase{"TiltedDown15", 0, -15, 0},
                                           HorizonCase{"Turned40TiltedUp5", 40, 5, 0},
                                           HorizonCase{"Rolled20", -70, 0, 20},
                                           HorizonCase{"RolledAndTilted", 150, -8, -12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HorizonTest, UprightTheHorizonIsTheMiddleRowAndTiltedUpItIsFTan10Below) {
    const float f = 1280;
    struct {
        float tilt, row;
    } cases[] = {{0, kHeight / 2.0f}, {10, kHeight / 2.0f + f * std::tan(10 * kPi / 180)}};
    for (const auto& c : cases) {
        camera->transform()->SetLocalRotation(SyntheticCamera::ViewRotation(Phone(0, c.tilt, 0)));
        EXPECT_NEAR(HorizonRow(kWidth / 2.0f), c.row, 0.5f) << "tilt " << c.tilt;
        cv::Mat frame;
        SyntheticCamera(kWidth, kHeight).Render(Phone(0, c.tilt, 0), 0, frame);
        const int y = int(c.row);
        EXPECT_TRUE(IsSky(frame.at<cv::Vec4b>(y - 2, kWidth / 2)));
        EXPECT_FALSE(IsSky(frame.at<cv::Vec4b>(y + 2, kWidth / 2)));
    }
}

TEST(SyntheticCameraTest, TheVirtualCameraRotationOfAnAttitude) {
    const float h = std::sqrt(0.5f);
    const Quaternion flat = SyntheticCamera::ViewRotation(Quaternion::identity());
    EXPECT_NEAR(flat.x, h, 1e-6f);
    EXPECT_NEAR(flat.w, h, 1e-6f);
    const Vector3 ahead = SyntheticCamera::ViewRotation(Phone(0, 0, 0)) * Vector3(0, 0, 1);
    EXPECT_NEAR(ahead.z, 1, 1e-5f);  // upright: looking along the horizon
}

TEST(SyntheticCameraTest, SameAttitudeAndFrameGiveTheSamePixelsAndOnlyTheSkyMoves) {
    const SyntheticCamera camera(360, 640);
    const Quaternion attitude = Phone(25, 12, 0);
    cv::Mat a, b, later;
    camera.Render(attitude, 7, a);
    camera.Render(attitude, 7, b);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
    camera.Render(attitude, 300, later);
    // The horizon is at row 320 + 640 tan 12 = 456: clouds drift above it, the ground stays.
    EXPECT_GT(cv::norm(a.rowRange(0, 400), later.rowRange(0, 400), cv::NORM_L1), 0);
    EXPECT_EQ(cv::norm(a.rowRange(470, 640), later.rowRange(470, 640), cv::NORM_INF), 0);
    EXPECT_EQ(a.type(), CV_8UC4);
}

// Rays are exact at the corners of cells and interpolated in between, but worked out one by
// one near the poles. A camera 8 or 64 pixels wider has the same focal length and sees the
// same rays 4 or 32 pixels further right (2 or 16 of the half-size picture's, where the rays
// are looked up), with its cells, fine or not, aside by a part of one: straight up, straight
// down, near either and across the azimuth's wrap (looking along -z), both give the same
// picture (to the interpolation's rounding), sky or ground wherever it should be.
TEST(SyntheticCameraTest, CellsPolesAndTheWrapOfTheAzimuthGiveTheSameRays) {
    struct Case {
        const char* name;
        float heading, tilt, roll;
        int sky;  // 1: all sky, 0: all ground, -1: both
    } cases[] = {{"zenith", 0, 90, 0, 1},          {"near the zenith", 30, 84, 10, 1},
                 {"nadir", 0, -90, 0, 0},          {"near the nadir", -60, -85, 5, 0},
                 {"wrap, upright", 180, 0, 0, -1}, {"wrap, rolled", 175, -10, 30, -1}};
    const SyntheticCamera camera(kWidth, kHeight);
    const SyntheticCamera wider[] = {{kWidth + 8, kHeight}, {kWidth + 64, kHeight}};
    for (const Case& c : cases) {
        cv::Mat frame, other;
        camera.Render(Phone(c.heading, c.tilt, c.roll), 5, frame);
        for (const SyntheticCamera& w : wider) {
            w.Render(Phone(c.heading, c.tilt, c.roll), 5, other);
            const int aside = (w.width() - kWidth) / 2;
            cv::Mat difference;
            cv::absdiff(frame, other.colRange(aside, aside + kWidth), difference);
            double worst = 0;
            cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
            // The interpolation rounds to within a few steps of 255 (ten at most here, in the
            // grass at one's feet); cells too large for how fast the azimuth turns near a
            // pole make it tens.
            EXPECT_LE(worst, 16) << c.name << ", " << aside << " pixels aside";
        }
        int skies = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) skies += IsSky(frame.at<cv::Vec4b>(y, x));
        if (c.sky == 1) EXPECT_EQ(skies, kWidth * kHeight) << c.name;
        if (c.sky == 0) EXPECT_EQ(skies, 0) << c.name;
        if (c.sky == -1) EXPECT_GT(skies, 0) << c.name;
        if (c.sky == -1) EXPECT_LT(skies, kWidth * kHeight) << c.name;
    }
}

// The panorama is made in tiles as views need them: a first view, on a panorama of its own
// (no other camera holds one), reads only tiles made (a tile not made is clear black), and
// it is the same picture once every tile is made.
TEST(SyntheticCameraTest, AFirstViewReadsOnlyTheTilesItMade) {
    struct Case {
        const char* name;
        float heading, tilt, roll;
        long long frame;  // a later frame turns the sky's rows further
    } cases[] = {{"upright", 0, 0, 0, 0},
                 {"across the wrap", 180, 0, 0, 5},
                 {"rolled, the sky turned far", 90, 3, 40, 50000},
                 {"near the zenith, the sky turned far", 30, 84, 10, 100000},
                 {"near the nadir", -60, -85, 5, 7}};
    for (const Case& c : cases) {
        const SyntheticCamera camera(kWidth, kHeight);
        const Quaternion attitude = Phone(c.heading, c.tilt, c.roll);
        cv::Mat first, again, alpha;
        camera.Render(attitude, c.frame, first);
        cv::extractChannel(first, alpha, 3);
        EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << c.name;
        for (float tilt = -90; tilt <= 90; tilt += 30)
            for (float heading = 0; heading < 360; heading += 15)
                camera.Render(Phone(heading, tilt, 0), c.frame, again);
        camera.Render(attitude, c.frame, again);
        EXPECT_EQ(cv::norm(first, again, cv::NORM_INF), 0) << c.name;
    }
}

// What a camera keeps from its last pictures (the view without clouds) never shows: after
// other attitudes and frames, a picture is the one a fresh camera makes.
TEST(SyntheticCameraTest, APictureIsTheSameWhateverCameBefore) {
    // Tilted up 70 degrees, clouds fill the picture to its last row.
    // Upside down, the sky is at the bottom.
    const Quaternion attitudes[] = {Phone(25, 12, 0), Phone(-70, 30, 25), Phone(150, -8, -12),
                                    Phone(10, 70, 5), Phone(40, -20, 180)};
    // Odd sizes too: the last column and row of the small picture are half used.
    for (const cv::Size size : {cv::Size(360, 640), cv::Size(361, 641)}) {
        const SyntheticCamera used(size.width, size.height);
        cv::Mat seen, expected;
        for (const Quaternion& before : attitudes)
            for (const Quaternion& now : attitudes) {
                used.Render(before, 3, seen);
                used.Render(now, 4, seen);
                used.Render(now, 200, seen);
                SyntheticCamera(size.width, size.height).Render(now, 200, expected);
                EXPECT_EQ(cv::norm(seen, expected, cv::NORM_INF), 0) << size;
            }
    }
}

// The view worked out ahead on another thread is the one a Render would work out; one worked
// out for another attitude is not used.
TEST(SyntheticCameraTest, AViewWorkedOutAheadGivesTheSamePicture) {
    const Quaternion now = Phone(25, 12, 0), other = Phone(-70, 30, 25);
    for (const Quaternion& ahead : {now, other}) {
        const SyntheticCamera camera(360, 640);
        std::thread([&] { camera.PrepareFor(ahead); }).join();
        cv::Mat seen, expected;
        camera.Render(now, 9, seen);
        SyntheticCamera(360, 640).Render(now, 9, expected);
        EXPECT_EQ(cv::norm(seen, expected, cv::NORM_INF), 0);
    }
}

}  // namespace
