// The camera screen at the shapes phones come in (tall, wide, small, a notched screen),
// run headless with the synthetic camera: a brisk stroke across the whole width paints
// everywhere and leaves an unbroken line, the paint hint stands off the mountain and fades
// with the first stroke, the shared picture's strip spans the width down to the bottom
// edge; and a camera that fails says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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

class CameraShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/ostrelle-shapes-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::vector<std::future<ProgramRun>> runs;
        for (const Shape& s : kShapes) {
            const fs::path d = dir_ / s.name;
            fs::create_directories(d);
            std::ofstream(d / "script.jsonl") << PaintScript(s);
            runs.push_back(std::async(std::launch::async, [d, s] {
                return RunProgram("--headless --camera synthetic --size " +
                                  std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                                  s.extra + " --data-dir " + (d / "data").string() +
                                  " --config-dir " + (d / "config").string() + " --out " +
                                  d.string() + " --script " + (d / "script.jsonl").string());
            }));
        }
        const fs::path failed = dir_ / "NoCamera";
        fs::create_directories(failed);
        std::ofstream(failed / "script.jsonl") << R"({"frame": 10, "click": "OkButton"}
{"frame": 32, "click": "StartButton"}
{"frame": 60, "click": "ShotButton"}
{"frame": 64, "screenshot": "camera.png"}
{"frame": 66, "quit": true}
)";
        runs.push_back(std::async(std::launch::async, [failed] {
            return RunProgram("--headless --lang en --size 720x1280 --camera file:/no/such.jpg" +
                              std::string(" --data-dir ") + (failed / "data").string() +
                              " --config-dir " + (failed / "config").string() + " --out " +
                              failed.string() + " --script " + (failed / "script.jsonl").string());
        }));
        for (auto& r : runs) runs_.push_back(r.get());
    }
    static void TearDownTestSuite() {
        // Kept when OSTRELLE_E2E_KEEP is set, to look at the screenshots.
        if (std::getenv("OSTRELLE_E2E_KEEP") == nullptr) {
            std::error_code ignored;
            fs::remove_all(dir_, ignored);
        }
    }
    void SetUp() override {
        for (const ProgramRun& r : runs_) ASSERT_EQ(r.status, 0) << r.log;
    }

    static Picture Shot(const std::string& shape, const std::string& name) {
        auto p = Load(dir_ / shape / name);
        EXPECT_TRUE(p.has_value()) << shape << "/" << name;
        return p ? *p : Picture{};
    }
    static std::optional<Picture> Shared(const std::string& shape) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_ / shape / "data", ec))
            if (e.path().extension() == ".png") return Load(e.path());
        return std::nullopt;
    }

    static inline fs::path dir_;
    static inline std::vector<ProgramRun> runs_;
};

TEST_F(CameraShapes, AStrokeAcrossTheWholeWidthPaintsFromEdgeToEdge) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const Picture paint = Shot(s.name, "paint.png");
        const int y = StrokeRow(s);
        // The first and the last dab, a hundredth of the width in from each edge.
        for (int x : {s.width / 100, s.width * 99 / 100})
            EXPECT_GT(paint.At(x, y).brightness(), 235) << x;
    }
}

TEST_F(CameraShapes, ABriskStrokeOnAPhoneLeavesNoGap) {
    for (const Shape& s : kShapes) {
        if (s.width > s.height) continue;  // a brisk finger crosses a phone's short side
        SCOPED_TRACE(s.name);
        const Picture paint = Shot(s.name, "paint.png");
        const int y = StrokeRow(s);
        for (int x = s.width / 100; x <= s.width * 99 / 100; ++x)
            ASSERT_GT(paint.At(x, y).brightness(), 200) << "a gap at x = " << x;
    }
}

TEST_F(CameraShapes, ThePaintHintStandsOffTheMountainAndFadesWithTheFirstStroke) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        // Both show the frozen picture: they differ only where the hint was and the stroke is.
        const Picture hint = Shot(s.name, "hint.png"), paint = Shot(s.name, "paint.png");
        const int strokeTop = StrokeRow(s) - s.height / 20,
                  strokeBottom = StrokeRow(s) + s.height / 20;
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
}

TEST_F(CameraShapes, TheSharedStripSpansTheWidthDownToTheBottomEdge) {
    const Rgb strip{23, 26, 33};  // the strip's colour, (0.09, 0.1, 0.13)
    auto isStrip = [&](Rgb p) {
        return std::abs(p.r - strip.r) <= 2 && std::abs(p.g - strip.g) <= 2 &&
               std::abs(p.b - strip.b) <= 2;
    };
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const auto shared = Shared(s.name);
        ASSERT_TRUE(shared.has_value());
        ASSERT_EQ(shared->width(), s.width);
        ASSERT_EQ(shared->height(), s.height);
        // Its edges, from the bottom row up through the strip's own height (112 of 1280).
        const int stripRows = s.height * 112 / 1280 * 8 / 10;
        for (int x : {0, s.width / 2 - 1, s.width - 1})
            for (int y = s.height - 1; y > s.height - stripRows; y -= 3)
                if (x != s.width / 2 - 1 || y > s.height - 4)  // the middle holds the labels
                    ASSERT_TRUE(isStrip(shared->At(x, y))) << x << "," << y;
    }
}

TEST_F(CameraShapes, ACameraThatFailsSaysSoAndTheShutterIsDimmed) {
    const Picture p = Shot("NoCamera", "camera.png");
    // The notice: light text on a dark panel across the middle of the screen.
    int light = 0;
    for (int y = 560; y < 720; ++y)
        for (int x = 60; x < 660; ++x) light += p.At(x, y).brightness() > 200;
    EXPECT_GT(light, 300) << "the notice's text";
    // The shutter (150 units at 152 from the bottom) no longer shows white; the shot did nothing.
    EXPECT_LT(p.At(360, 1280 - 152 - 75).brightness(), 180);
    EXPECT_NE(runs_.back().log.find("NoCameraDevice"), std::string::npos);
}

}  // namespace
