// A camera video whose frame size changes part-way, run headless through the camera screen:
// each piece fills the screen in its turn, the changes are logged once, and the video loops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/capture_files.h"
#include "tests/support/program.h"
#include "tests/support/screen_picture.h"

namespace {

namespace fs = std::filesystem;

/// How often `text` occurs in `log`.
int Count(const std::string& log, const std::string& text) {
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

TEST(ChangingVideo, EachPieceFillsTheScreenInTurnAndTheVideoLoops) {
    testing_support::CaptureFiles files;
    // One second each of 64x36 red, 32x24 green and 96x54 blue, as pieces of MPEG-TS in one
    // file: landscape pictures on a portrait screen, cut at their sides.
    struct Piece {
        int width, height;
        cv::Scalar colour;
    };
    std::vector<fs::path> parts;
    for (const Piece& p :
         {Piece{64, 36, {0, 0, 255}}, Piece{32, 24, {0, 255, 0}}, Piece{96, 54, {255, 0, 0}}}) {
        const std::vector<cv::Scalar> second(30, p.colour);
        parts.push_back(files.Video("piece" + std::to_string(parts.size()) + ".ts", second, p.width,
                                    p.height, 30, cv::VideoWriter::fourcc('a', 'v', 'c', '1')));
    }
    const fs::path video = files.Joined("pieces.ts", parts);
    // The camera's first frame comes a few frames after Start (about frame 46); each piece
    // then shows for 60 frames, and the first again after the last.
    std::ofstream(files.Path("script.jsonl")) << R"({"frame": 5, "click": "OkButton"}
{"frame": 40, "click": "StartButton"}
{"frame": 80, "screenshot": "red.png"}
{"frame": 140, "screenshot": "green.png"}
{"frame": 200, "screenshot": "blue.png"}
{"frame": 260, "screenshot": "again.png"}
{"frame": 262, "quit": true}
)";
    const auto run = testing_support::RunProgram(
        "--headless --lang en --size 360x640 --camera file:" + video.string() + " --data-dir " +
        files.Path("data").string() + " --config-dir " + files.Path("config").string() + " --out " +
        files.Path("").string() + " --script " + files.Path("script.jsonl").string());
    ASSERT_EQ(run.status, 0) << run.log;

    struct Shot {
        const char* name;
        int r, g, b;
    };
    for (const Shot& s : {Shot{"red.png", 255, 0, 0}, Shot{"green.png", 0, 255, 0},
                          Shot{"blue.png", 0, 0, 255}, Shot{"again.png", 255, 0, 0}}) {
        const auto image = testing_support::DecodeImageFile(files.Path(s.name));
        ASSERT_TRUE(image) << s.name;
        // Above and below the mountain, at the middle and near both sides.
        for (auto [x, y] : {std::pair{180, 120}, std::pair{20, 420}, std::pair{340, 420}}) {
            const size_t i = (size_t(image->height - 1 - y) * image->width + x) * 4;
            const int r = image->rgba[i], g = image->rgba[i + 1], b = image->rgba[i + 2];
            EXPECT_TRUE(std::abs(r - s.r) < 24 && std::abs(g - s.g) < 24 && std::abs(b - s.b) < 24)
                << s.name << " at " << x << "," << y << ": " << r << "," << g << "," << b;
        }
    }
    EXPECT_EQ(Count(run.log, "changed its pictures from 64x36 to 32x24"), 1) << run.log;
    EXPECT_EQ(Count(run.log, "changed its pictures from 32x24 to 96x54"), 1);
    EXPECT_EQ(Count(run.log, "changed its pictures from 96x54 to 64x36"), 1);
    EXPECT_EQ(Count(run.log, "(Unspecified)"), 0);
}

}  // namespace
