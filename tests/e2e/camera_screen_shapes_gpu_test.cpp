// The camera screen at the shapes phones come in (tall, wide, small, a notched screen),
// run headless with the synthetic camera, one run per shape: a brisk stroke across the whole width
// paints everywhere and leaves an unbroken line, the paint hint stands off the mountain and fades
// with the first stroke, the shared picture's strip spans the width down to the bottom
// edge; and a camera that fails says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::Picture;
using testing_support::ProgramRun;
using testing_support::Rgb;
using testing_support::RunProgram;

std::optional<Picture> Load(const fs::path& file) {
    return testing_support::LoadPicture(file);
}

struct Shape {
    const char* name;
    int width, height;
    const char* extra = "";  // more options
};

const Shape kShapes[] = {{"Phone", 720, 1280},
                         {"TallNotched", 1080, 2400, "--safe-area 0,0,1080,2100"},
                         {"Wide", 2400, 1080},
                         {"Small", 320, 480, "--lang ja"}};

/// The row the stroke runs along: below the horizon, clear of the controls.
int StrokeRow(const Shape& s) {
    return s.height * 62 / 100;
}
constexpr int kStrokeFrames = 30;  // across the width in half a second at 60 frames a second
constexpr int kFirstMove = 67;

/// Start, a shot, a horizontal drag from edge to edge in half a second, a share.
std::string PaintScript(const Shape& s) {
    std::string out = R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 60, "screenshot": "camera.png"}
{"frame": 61, "click": "ShotButton"}
{"frame": 64, "screenshot": "hint.png"}
)";
    const int y = StrokeRow(s);
    auto at = [&](int i) { return s.width / 100 + (s.width * 98 / 100) * i / kStrokeFrames; };
    auto line = [&](int frame, const char* phase, int x) {
        out += "{\"frame\": " + std::to_string(frame) + ", \"touch\": \"" + phase +
               "\", \"at\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}\n";
    };
    line(kFirstMove - 1, "began", at(0));
    for (int i = 1; i <= kStrokeFrames; ++i) line(kFirstMove - 1 + i, "moved", at(i));
    line(kFirstMove + kStrokeFrames, "ended", at(kStrokeFrames));
    out += R"({"frame": 100, "screenshot": "paint.png"}
{"frame": 101, "click": "ShareButton"}
{"frame": 110, "quit": true}
)";
    return out;
}

/// A run of the program; its folder is kept when OSTRELLE_E2E_KEEP is set, to look at the
/// screenshots.
class ProgramFolder {
public:
    ProgramFolder(const std::string& name, const std::string& script, const std::string& options)
        : folder_("shapes-e2e"), dir_(folder_ / name) {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "script.jsonl") << script;
        result_ =
            RunProgram("--headless --camera synthetic " + options + " --data-dir " +
                       (dir_ / "data").string() + " --config-dir " + (dir_ / "config").string() +
                       " --out " + dir_.string() + " --script " + (dir_ / "script.jsonl").string());
    }
    const ProgramRun& result() const { return result_; }
    Picture Shot(const std::string& name) const {
        auto p = Load(dir_ / name);
        EXPECT_TRUE(p.has_value()) << name;
        return p ? *p : Picture{};
    }
    /// The picture the share left in the data folder.
    std::optional<Picture> Shared() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_ / "data", ec))
            if (e.path().extension() == ".png") return Load(e.path());
        return std::nullopt;
    }

private:
    const testing_support::TemporaryFolder folder_;
    const fs::path dir_;
    ProgramRun result_;
};

class CameraScreenShape : public ::testing::TestWithParam<Shape> {};

/// One run per shape, for the four things it shows.
TEST_P(CameraScreenShape, PaintsEdgeToEdgeInOneLineHintsOffTheMountainAndSharesAFullStrip) {
    const Shape& s = GetParam();
    const ProgramFolder run(
        s.name, PaintScript(s),
        "--size " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " + s.extra);
    ASSERT_EQ(run.result().status, 0) << run.result().log;
    const Picture hint = run.Shot("hint.png"), paint = run.Shot("paint.png");
    const int row = StrokeRow(s);
    {
        SCOPED_TRACE("the stroke reaches both edges");
        // The first and the last dab, a hundredth of the width in from each edge.
        for (int x : {s.width / 100, s.width * 99 / 100})
            EXPECT_GT(paint.At(x, row).brightness(), 235) << x;
    }
    if (s.width < s.height) {
        SCOPED_TRACE("a brisk stroke across a phone's short side leaves no gap");
        for (int x = s.width / 100; x <= s.width * 99 / 100; ++x)
            ASSERT_GT(paint.At(x, row).brightness(), 200) << "a gap at x = " << x;
    }
    {
        SCOPED_TRACE("the hint stands off the mountain and fades with the first stroke");
        // Both show the frozen picture: they differ only where the hint was and the stroke is.
        const int strokeTop = row - s.height / 20, strokeBottom = row + s.height / 20;
        int hintRows = 0;
        for (int y = 0; y < s.height; ++y) {
            if (y >= strokeTop && y <= strokeBottom) continue;
            bool differs = false;
            for (int x = 0; x < s.width && !differs; x += 2)
                differs = !(hint.At(x, y) == paint.At(x, y));
            if (!differs) continue;
            ++hintRows;
            // Upright, the horizon crosses the middle row: the mountain is all above it.
            EXPECT_GT(y, s.height / 2) << "the hint over the mountain or the sky above it";
        }
        EXPECT_GT(hintRows, 10) << "a hint shown before the stroke and gone after it";
    }
    {
        SCOPED_TRACE("the shared picture's strip spans the width down to the bottom edge");
        const Rgb strip{23, 26, 33};  // the strip's colour, (0.09, 0.1, 0.13)
        auto isStrip = [&](Rgb p) {
            return std::abs(p.r - strip.r) <= 2 && std::abs(p.g - strip.g) <= 2 &&
                   std::abs(p.b - strip.b) <= 2;
        };
        const auto shared = run.Shared();
        ASSERT_TRUE(shared.has_value());
        ASSERT_EQ(shared->width(), s.width);
        ASSERT_EQ(shared->height(), s.height);
        // Its edges and its middle, from the bottom row up through most of the strip's own
        // height (112 of 1280); the middle holds the labels above its lowest rows.
        const int stripRows = s.height * 112 / 1280 * 8 / 10;
        for (int x : {0, s.width / 2 - 1, s.width - 1})
            for (int y = s.height - 1; y > s.height - stripRows; y -= 3)
                if (x != s.width / 2 - 1 || y > s.height - 4)
                    ASSERT_TRUE(isStrip(shared->At(x, y))) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CameraScreenShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

/// The summit's row and the mountain's width just above the horizon (the middle row, the
/// phone upright): where the mountain stands and how large it looks.
struct MountainFigure {
    int summit = -1, width = 0;
};
MountainFigure MeasureMountain(const Picture& p) {
    auto mountain = [&](int x, int y) {
        const Rgb c = p.At(x, y);
        return c.g > c.b + 8 || c.r > c.b + 8;  // forest or rock, not sky or haze
    };
    MountainFigure m;
    const int horizon = p.height() / 2;
    // The highest row with mountain in the middle third.
    for (int y = 1; y < horizon - 4 && m.summit < 0; ++y)
        for (int x = p.width() / 3; x < p.width() * 2 / 3 && m.summit < 0; ++x)
            if (mountain(x, y)) m.summit = y;
    for (int x = 0; x < p.width(); ++x) m.width += mountain(x, horizon - 6);
    return m;
}

/// Nothing black: the picture reaches every edge.
void ExpectNoBlackEdges(const Picture& p) {
    for (int y = 0; y < p.height(); y += 7)
        for (int x : {0, p.width() - 1}) ASSERT_GT(p.At(x, y).brightness(), 20) << x << "," << y;
}

TEST(CameraScreenResize, EachResizeFitsTheScreenAsAFreshStartAndAFrozenPictureKeepsItsStrokes) {
    // Portrait, turned to landscape, back to portrait; a shot and a dab; turned again.
    const ProgramFolder resized("Resized", R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 61, "resize": [1280, 720]}
{"frame": 70, "screenshot": "landscape.png"}
{"frame": 72, "resize": [720, 1280]}
{"frame": 90, "screenshot": "portrait.png"}
{"frame": 91, "click": "ShotButton"}
{"frame": 95, "touch": "began", "at": [360, 700]}
{"frame": 96, "touch": "ended", "at": [360, 700]}
{"frame": 98, "screenshot": "painted.png"}
{"frame": 100, "resize": [1280, 720]}
{"frame": 101, "screenshot": "painted_landscape.png"}
{"frame": 103, "quit": true}
)",
                                "--lang en --size 720x1280");
    const ProgramFolder landscape("Landscape", R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 70, "screenshot": "landscape.png"}
{"frame": 72, "quit": true}
)",
                                  "--lang en --size 1280x720");
    const ProgramFolder portrait("Portrait", R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 90, "screenshot": "portrait.png"}
{"frame": 92, "quit": true}
)",
                                 "--lang en --size 720x1280");
    for (const ProgramFolder* run : {&resized, &landscape, &portrait})
        ASSERT_EQ(run->result().status, 0) << run->result().log;

    for (const char* name : {"landscape.png", "portrait.png"}) {
        SCOPED_TRACE(name);
        const Picture after = resized.Shot(name);
        const Picture fresh = (name[0] == 'l' ? landscape : portrait).Shot(name);
        ASSERT_EQ(after.width(), fresh.width());
        ASSERT_EQ(after.height(), fresh.height());
        ExpectNoBlackEdges(after);
        const MountainFigure a = MeasureMountain(after), f = MeasureMountain(fresh);
        ASSERT_GT(f.summit, 0);
        ASSERT_GT(f.width, fresh.width() / 4);
        EXPECT_NEAR(a.summit, f.summit, 2) << "the mountain as large as at a fresh start";
        EXPECT_NEAR(a.width, f.width, 4);
    }

    // The dab where the finger was; after the turn the frozen portrait picture fills the
    // landscape screen's width (rows 437 to 843 of its 1280 show) and the dab is on it still.
    const Picture painted = resized.Shot("painted.png");
    EXPECT_GT(painted.At(360, 700).brightness(), 235);
    const Picture turned = resized.Shot("painted_landscape.png");
    ASSERT_EQ(turned.width(), 1280);
    ExpectNoBlackEdges(turned);
    const int x = 360 * 1280 / 720, y = (700 - 1280 / 2) * 1280 / 720 + 720 / 2;
    EXPECT_GT(turned.At(x, y).brightness(), 235) << "the dab at " << x << "," << y;
    EXPECT_LT(turned.At(x, y + 60).brightness(), 200) << "and not a smear";
}

TEST(CameraScreenNoCamera, ACameraThatFailsIsNamedOnScreenAndTheShutterIsDimmed) {
    // The error comes from the camera's own thread: the screenshot waits well past it.
    const ProgramFolder run("NoCamera", R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 140, "click": "ShotButton"}
{"frame": 150, "screenshot": "camera.png"}
{"frame": 152, "quit": true}
)",
                            "--lang en --size 720x1280 --camera file:/no/such.jpg");
    ASSERT_EQ(run.result().status, 0) << run.result().log;
    EXPECT_NE(run.result().log.find("NoCameraDevice"), std::string::npos);
    const Picture p = run.Shot("camera.png");
    // The notice: light text on a dark panel across the middle of the screen.
    int light = 0;
    for (int y = 560; y < 720; ++y)
        for (int x = 60; x < 660; ++x) light += p.At(x, y).brightness() > 200;
    EXPECT_GT(light, 300) << "the notice's text";
    // The shutter (150 units at 152 from the bottom) no longer shows white; the shot did
    // nothing (the camera screen is still up).
    EXPECT_LT(p.At(360, 1280 - 152 - 75).brightness(), 180);
}

}  // namespace
