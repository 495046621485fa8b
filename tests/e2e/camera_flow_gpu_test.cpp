// Runs the program headless from the home screen into the camera screen with the synthetic
// camera (tools/camera_flow.jsonl): start, turn the phone, step the distance, shoot, paint
// with both brushes while the phone turns, share, paint again and return; then reads the
// screenshots and the shared picture back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;

constexpr int kWidth = 720, kHeight = 1280;
constexpr int kHorizon = kHeight / 2;  // upright, the horizon crosses the middle row

using testing_support::Rgb;

/// A screenshot, with where the mountain stands in it.
struct Picture : testing_support::Picture {
    /// Forest or rock: greener or redder than it is blue. Sky, haze and clouds are not.
    bool MountainAt(int x, int y) const {
        const Rgb p = At(x, y);
        return p.g > p.b + 8 || p.r > p.b + 8;
    }
    /// The highest row of the mountain above the horizon in a column (kHorizon: none).
    int MountainTop(int x) const {
        int top = kHorizon;
        for (int y = kHorizon - 4; y > 0; --y)
            if (MountainAt(x, y)) top = y;
        return top;
    }
    /// The column where the mountain rises highest.
    int HighestColumn() const {
        int best = 0;
        for (int x = 0; x < image.width; x += 4)
            if (MountainTop(x) < MountainTop(best)) best = x;
        return best;
    }
};

std::optional<Picture> Load(const fs::path& file) {
    auto picture = testing_support::LoadPicture(file);
    if (!picture) return std::nullopt;
    return Picture{std::move(*picture)};
}

class CameraFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing_support::TemporaryFolder>("camera-e2e");
        dir_ = folder_->path();
        const fs::path script =
            fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tools" / "camera_flow.jsonl";
        run_ = RunProgram("--headless --lang en --size 720x1280 --camera synthetic --data-dir " +
                          (dir_ / "data").string() + " --config-dir " + (dir_ / "config").string() +
                          " --out " + (dir_ / "shots").string() + " --script " + script.string());
    }
    // Kept when OSTRELLE_E2E_KEEP is set, to look at the screenshots.
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override { ASSERT_EQ(run_.status, 0) << run_.log; }

    static Picture Shot(const std::string& name) {
        auto p = Load(dir_ / "shots" / name);
        EXPECT_TRUE(p.has_value()) << name;
        return p ? *p : Picture{};
    }
    /// The one picture the share left in the data folder.
    static std::optional<Picture> Shared() {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_ / "data", ec))
            if (e.path().extension() == ".png") found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        // Named by the local time of the share.
        for (const auto& f : found)
            EXPECT_TRUE(std::regex_match(f.filename().string(),
                                         std::regex(R"(\d{4}-\d{2}-\d{2}-\d{6}\.png)")))
                << f;
        return found.empty() ? std::nullopt : Load(found[0]);
    }

    static inline std::unique_ptr<testing_support::TemporaryFolder> folder_;
    static inline fs::path dir_;
    static inline ProgramRun run_;
};

TEST_F(CameraFlow, RunsCleanly) {
    EXPECT_EQ(run_.log.find("error"), std::string::npos) << run_.log;
    EXPECT_EQ(run_.log.find("warning"), std::string::npos) << run_.log;
    EXPECT_NE(run_.log.find("frames from the synthetic camera"), std::string::npos) << run_.log;
    EXPECT_NE(run_.log.find("the picture was saved to"), std::string::npos) << run_.log;
}

TEST_F(CameraFlow, TheMountainStandsOnTheHorizonAndLooksNearerAtOneKilometre) {
    const Picture fiveKm = Shot("02_camera_5km.png"), oneKm = Shot("04_camera_1km.png");
    for (const Picture* p : {&fiveKm, &oneKm}) {
        // Straight ahead, from just above the horizon up to its summit.
        EXPECT_NEAR(p->HighestColumn(), kWidth / 2, 60);
        EXPECT_TRUE(p->MountainAt(kWidth / 2, kHorizon - 6)) << "its foot is on the horizon";
        // At 5 km the rock below the summit's snow stands 120 rows above the horizon, give
        // or take the one row that resampling the mountain's picture moves it.
        EXPECT_LT(p->MountainTop(kWidth / 2), kHorizon - 110) << "it rises well above it";
    }
    EXPECT_LT(oneKm.MountainTop(kWidth / 2), fiveKm.MountainTop(kWidth / 2) - 20)
        << "nearer looks taller";
}

TEST_F(CameraFlow, TurningThePhoneMovesTheMountainAlongTheHorizon) {
    const Picture ahead = Shot("02_camera_5km.png"), turned = Shot("03_camera_turned.png");
    EXPECT_GT(turned.HighestColumn(), kWidth - 100) << "the summit has moved to the right edge";
    // Still standing on the horizon where it is seen.
    EXPECT_TRUE(turned.MountainAt(kWidth - 8, kHorizon - 6));
    EXPECT_GT(turned.MountainTop(kWidth / 2), ahead.MountainTop(kWidth / 2) + 60);
}

TEST_F(CameraFlow, StrokesLandWhereTheFingerWentAndThePictureStaysFrozen) {
    const Picture painted = Shot("05_painted.png"), before = Shot("04_camera_1km.png");
    for (int i = 5; i <= 25; i += 5) {
        SCOPED_TRACE(i);
        const int lx = 140 + i * 14, ly = 300 + static_cast<int>(40 * std::sin(i / 5.0));
        EXPECT_GT(painted.At(lx, ly).brightness(), 235) << "light stroke";
        const int dx = 160 + i * 13, dy = 820 - i * 4;
        EXPECT_LT(painted.At(dx, dy).brightness(), 30) << "dark stroke";
    }
    // The phone turned after the shot; the ground away from strokes and controls is as shot.
    for (int y = 880; y < 960; y += 20)
        for (int x = 560; x < 700; x += 20) {
            const Rgb a = painted.At(x, y), b = before.At(x, y);
            EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 6)
                << x << "," << y;
        }
}

TEST_F(CameraFlow, TheSharedPictureHasTheStrokesAndTheDistanceButNoControlsOrBanner) {
    const auto shared = Shared();
    ASSERT_TRUE(shared.has_value());
    EXPECT_NEAR(shared->HighestColumn(), kWidth / 2, 60) << "the frozen picture with the mountain";
    EXPECT_TRUE(shared->MountainAt(kWidth / 2, kHorizon - 6));
    EXPECT_EQ(shared->image.width, kWidth);
    EXPECT_EQ(shared->image.height, kHeight);
    EXPECT_LT(shared->At(160 + 15 * 13, 820 - 60).brightness(), 30) << "the dark stroke";
    // Where the share button and the brush buttons were: the picture, no control, no dab.
    for (auto [x, y] : {std::pair{566, 1052}, std::pair{240, 1034}, std::pair{104, 1034}}) {
        SCOPED_TRACE(x);
        const Rgb p = shared->At(x, y);
        EXPECT_GT(p.g, p.b) << "ground shows through";
        EXPECT_GT(p.brightness(), 30);
        EXPECT_LT(p.brightness(), 200);
    }
    // The strip at the bottom is the app's own, with the distance; the banner is not there.
    const Rgb badge = shared->At(50, 1200);
    EXPECT_FALSE(badge.r > 200 && badge.b < 100) << "no banner placeholder";
    bool distanceShown = false;
    for (int x = 560; x < 700 && !distanceShown; ++x)
        for (int y = 1200; y < 1250 && !distanceShown; ++y) {
            const Rgb p = shared->At(x, y);
            distanceShown = p.b > 200 && p.r < 190;
        }
    EXPECT_TRUE(distanceShown) << "the km label in the strip";
}

TEST_F(CameraFlow, AfterTheShareAndTheReturnTheStrokesAreGoneAndTheBannerIsBack) {
    const Picture shared = Shot("07_shared.png");
    const Rgb badge = shared.At(50, 1200);
    EXPECT_TRUE(badge.r > 200 && badge.b < 100) << "the banner placeholder is back";
    EXPECT_GT(shared.At(kWidth / 2, kHeight - 152 - 75).brightness(), 230) << "the shutter";

    const Picture again = Shot("09_painted_again.png"), returned = Shot("10_returned.png");
    for (int x = 240; x <= 360; x += 40) {
        EXPECT_GT(again.At(x, 560).brightness(), 235) << x;
        EXPECT_LT(returned.At(x, 560).brightness(), 220) << x;
    }
}

}  // namespace
