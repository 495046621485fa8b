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

#include "engine/render/image_codec.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int brightness() const { return (r + g + b) / 3; }
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    engine::DecodedImage image;
    int width() const { return image.width; }
    int height() const { return image.height; }
    /// The pixel at (x, y) from the top-left.
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
};

std::optional<Picture> Load(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    auto image = engine::ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!image) return std::nullopt;
    return Picture{*image};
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
    ProgramFolder(const std::string& name, const std::string& script, const std::string& options) {
        char pattern[] = "/tmp/ostrelle-shapes-e2e-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = fs::path(pattern) / name;
        fs::create_directories(dir_);
        std::ofstream(dir_ / "script.jsonl") << script;
        result_ =
            RunProgram("--headless --camera synthetic " + options + " --data-dir " +
                       (dir_ / "data").string() + " --config-dir " + (dir_ / "config").string() +
                       " --out " + dir_.string() + " --script " + (dir_ / "script.jsonl").string());
    }
    ~ProgramFolder() {
        if (std::getenv("OSTRELLE_E2E_KEEP") == nullptr && !dir_.empty()) {
            std::error_code ignored;
            fs::remove_all(dir_.parent_path(), ignored);
        }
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
    fs::path dir_;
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
