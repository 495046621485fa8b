// Runs the desktop program on a virtual display of its own (Xvfb): a screen taller than the
// display opens in a window scaled to fit, and after each resize the screen is fitted again
// and the banner placeholder covers the ad area where the fitting put it. Reads the window's
// pixels as a user sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

/// Runs a shell command; its standard output.
std::string Sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

/// Polls until `done` holds; false when it never did. The bound only stops a hang.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

struct Rgb {
    int r, g, b;
};

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (Sh(std::string("command -v ") + tool).empty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        // Xvfb picks a free display and writes its number once it accepts clients.
        xvfb = std::stoi(Sh("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>" + tmp +
                            "/display >/dev/null 2>&1 & echo $!"));
        ASSERT_TRUE(Eventually([&] { return !ReadFile(tmp + "/display").empty(); }));
        display = ":" + std::to_string(std::stoi(ReadFile(tmp + "/display")));
    }
    void TearDown() override {
        if (program > 0) kill(program, SIGTERM);
        if (xvfb > 0) kill(xvfb, SIGTERM);
    }

    void Start(const std::string& args) {
        program = std::stoi(Sh("DISPLAY=" + display + " SDL_AUDIODRIVER=dummy " +
                               testing_support::OstrelleBinary() + " --data-dir " + tmp +
                               "/d --config-dir " + tmp + "/c " + args + " >" + tmp +
                               "/log 2>&1 & echo $!"));
        ASSERT_TRUE(Eventually([&] { return !X("xdotool search --name '^Ostrelle$'").empty(); }))
            << Log();
        window = std::stol(X("xdotool search --name '^Ostrelle$'"));
        // The banner is requested three frames in.
        ASSERT_TRUE(Eventually([&] { return Log().find("loads a request") != std::string::npos; }))
            << Log();
    }
    std::string X(const std::string& cmd) {
        return Sh("DISPLAY=" + display + " " + cmd + " 2>/dev/null");
    }
    std::string Log() { return ReadFile(tmp + "/log"); }
    void Geometry(int& w, int& h) {
        const std::string g = X("xdotool getwindowgeometry " + std::to_string(window));
        const size_t at = g.find("Geometry: ");
        ASSERT_NE(at, std::string::npos) << g;
        ASSERT_EQ(std::sscanf(g.c_str() + at, "Geometry: %dx%d", &w, &h), 2) << g;
    }
    /// The window's pixels as shown.
    std::optional<engine::DecodedImage> Shot() {
        const std::string file = tmp + "/shot.png";
        fs::remove(file);
        X("import -window " + std::to_string(window) + " " + file);
        return testing_support::DecodeImageFile(file);
    }
    /// The pixel at fractions of the width and of the height (from the bottom).
    static Rgb At(const engine::DecodedImage& image, float fx, float fyFromBottom) {
        const int x = static_cast<int>(fx * static_cast<float>(image.width - 1));
        const int y = static_cast<int>(fyFromBottom * static_cast<float>(image.height - 1));
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(Rgb a, Rgb b) {
        return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
    }

    const testing_support::TemporaryFolder folder_{"desktop"};
    const std::string tmp = folder_.string();
    std::string display;
    int xvfb = 0, program = 0;
    long window = 0;
};

// The placeholder's inner slot, (0.16, 0.18, 0.22) in the frame drawer, drawn over everything.
constexpr Rgb kPlaceholder{41, 46, 56};
// The home screen's bars beside the design area (the header's colour, (23, 32, 51)) and below
// it (the ad area's, (23, 26, 33)), as seen through the backdrop of the consent question that a
// first start shows: 0.42 of the bar and 0.58 of the backdrop's (8, 13, 23).
constexpr Rgb kSideBar{15, 21, 34};
constexpr Rgb kBottomBar{14, 18, 27};

TEST_F(DesktopWindowTest, ATallScreenIsScaledIntoTheDisplayAndRefitsWhenResized) {
    Start("--size 720x1280");
    int w = 0, h = 0;
    Geometry(w, h);
    EXPECT_LE(h, 1024) << "the window fits on the 1280x1024 display";
    EXPECT_NEAR(static_cast<double>(w) / h, 720.0 / 1280.0, 0.01) << "with the screen's shape";
    EXPECT_NE(Log().find("the 720x1280 screen is shown in a"), std::string::npos) << Log();

    // Low in the bottom strip, near the right edge: inside the banner placeholder, once the
    // first frame with the banner has been shown (a loaded machine may take a while).
    EXPECT_TRUE(Eventually([&] {
        auto image = Shot();
        return image && Near(At(*image, 0.97f, 0.03f), kPlaceholder);
    }));

    // Wider than the design: the design area stays in the middle with its banner, bars fill
    // the sides. Without a refit the sides would keep the light background.
    X("xdotool windowsize " + std::to_string(window) + " 800 600");
    ASSERT_TRUE(Eventually([&] {
        int nw = 0, nh = 0;
        Geometry(nw, nh);
        return nw == 800 && nh == 600;
    }));
    EXPECT_TRUE(Eventually([&] {
        auto wide = Shot();
        return wide && wide->width == 800 && Near(At(*wide, 0.5f, 0.03f), kPlaceholder) &&
               Near(At(*wide, 0.03f, 0.5f), kSideBar) && Near(At(*wide, 0.97f, 0.5f), kSideBar);
    })) << "the banner covers the ad area of the refitted layout, bars the sides";

    // Taller than the design: the banner sits at the design area's bottom, a bar below it.
    X("xdotool windowsize " + std::to_string(window) + " 400 900");
    ASSERT_TRUE(Eventually([&] {
        int nw = 0, nh = 0;
        Geometry(nw, nh);
        return nw == 400 && nh == 900;
    }));
    EXPECT_TRUE(Eventually([&] {
        auto tall = Shot();
        // 720 x 1620 canvas units: 170 below the design area, the banner's 112 above that.
        return tall && tall->width == 400 && Near(At(*tall, 0.5f, 0.05f), kBottomBar) &&
               Near(At(*tall, 0.97f, (170 + 56) / 1620.0f), kPlaceholder);
    })) << "the banner moved up to the refitted ad area";
}

}  // namespace
