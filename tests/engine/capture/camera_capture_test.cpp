// The capture component against real sources made at test time (still images, MJPG
// videos, the synthetic camera) and stand-in sources for devices that hang or break: frame
// format and orientation, pacing, pause and play, errors, disposal and the two buffers.
#include "engine/capture/camera_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "engine/capture/frame_fit.h"
#include "engine/capture/still_picture_source.h"
#include "engine/capture/synthetic_camera.h"
#include "engine/capture/video_sources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/host/device_attitude.h"
#include "engine/input/input.h"
#include "tests/support/capture_files.h"
#include "tests/support/program.h"
#include "tests/support/test_host.h"

namespace {

using engine::CameraCapture;
using ErrorCode = engine::CameraCapture::ErrorCode;
using testing_support::Near;

// OpenCV pictures hold blue, green, red in that order, so kRed is (0, 0, 255) here. The capture
// gives RGBA frames, which is why a picture filled with kRed is checked further down as 255, 0, 0.
const cv::Scalar kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kWhite(255, 255, 255);

/// A host with one object carrying a capture whose events are counted.
std::string Sequence(testing_support::TestHost& host, CameraCapture& capture, int frames);

// The listeners write into the fixture and not into the host, so the counts outlive a host. A test
// that calls MakeHost again gets new feed and capture pointers but keeps the old totals, and must
// set them back or allow for them.
class CaptureTest : public ::testing::Test {
protected:
    // Builds a fresh world of the given screen size. Settings made on the old capture, such as the
    // requested size or rate, are lost with it, so tests make them after this call and before
    // Open.
    void MakeHost(int width, int height) {
        testing_support::TestHostOptions o;
        o.width = width;
        o.height = height;
        o.openStore = false;
        host.reset();  // one world at a time: the old one must go before the new one comes
        host = std::make_unique<testing_support::TestHost>(o);
        feed = host->MakeObject("Feed");
        capture = feed->AddComponent<CameraCapture>();
        capture->onInitialized.AddListener([this] { ++initialized; });
        capture->onDisposed.AddListener([this] { ++disposed; });
        capture->onErrorOccurred.AddListener([this](ErrorCode c) { errors.push_back(c); });
    }
    void SetUp() override { MakeHost(1280, 720); }
    // The host goes here and not with the fixture's members: the counters and the error list are
    // declared after it and would be destroyed first, while listeners called during the world's
    // end still write to them.
    void TearDown() override { host.reset(); }

    /// Initialises from `sourceName` and steps one frame.
    void Open(const std::string& sourceName) {
        // The source is chosen for the class and not for one capture, and has to be set before
        // Initialize. The single step that follows is enough to show the first picture of a file
        // or of the synthetic camera; tests whose source hangs, breaks or throws go on stepping
        // with RunUntil.
        CameraCapture::SetSource(sourceName);
        capture->Initialize();
        host->Step();
    }
    // Takes x before y, while cv::Mat::at takes the row first. It reads four-byte pixels without
    // asking the type, so the frame must be there and be CV_8UC4.
    cv::Vec4b At(int x, int y) const { return capture->GetMat().at<cv::Vec4b>(y, x); }

    testing_support::CaptureFiles files;
    std::unique_ptr<testing_support::TestHost> host;
    engine::SceneObject* feed = nullptr;
    CameraCapture* capture = nullptr;
    int initialized = 0, disposed = 0;
    std::vector<ErrorCode> errors;
};

TEST_F(CaptureTest, AStillImageGivesUprightRgbaFramesOfItsSize) {
    // cv::Mat takes rows before columns: this is 64 wide and 48 high, and the check below reads
    // cv::Size(64, 48).
    cv::Mat picture(48, 64, CV_8UC3, kBlue);
    picture(cv::Rect(0, 0, 32, 24)).setTo(kRed);  // top-left quarter
    Open("file:" + files.Image("still.png", picture).string());

    ASSERT_EQ(initialized, 1);
    EXPECT_TRUE(capture->IsInitialized());
    EXPECT_TRUE(capture->IsPlaying());
    EXPECT_TRUE(capture->DidUpdateThisFrame());
    const cv::Mat& frame = capture->GetMat();
    EXPECT_EQ(frame.type(), CV_8UC4);
    EXPECT_EQ(frame.size(), cv::Size(64, 48));
    // The last argument is the tolerance. PNG loses nothing and the frame has the picture's own
    // size, so the colours must match exactly.
    EXPECT_TRUE(Near(At(0, 0), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(63, 47), 0, 0, 255, 0));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureTest, AStillPictureIsConvertedOnceAndShownAtTheScreensSize) {
    MakeHost(720, 1280);
    // Twice the screen on both axes, so the frame is an exact half with nothing cropped. The 640
    // red rows become 320: row 100 of the frame is red and row 1200 is blue.
    cv::Mat picture(2560, 1440, CV_8UC3, kBlue);
    picture.rowRange(0, 640).setTo(kRed);  // the top quarter
    Open("file:" + files.Image("big.png", picture).string());
    ASSERT_EQ(initialized, 1);
    EXPECT_EQ(capture->GetMat().size(), cv::Size(720, 1280));
    EXPECT_TRUE(Near(At(360, 100), 255, 0, 0));
    EXPECT_TRUE(Near(At(360, 1200), 0, 0, 255));
    // No frame after the first: nothing to convert or upload again.
    EXPECT_EQ(Sequence(*host, *capture, 10), "----------");
    EXPECT_TRUE(capture->IsPlaying());
    EXPECT_TRUE(errors.empty());
}

/// JPEG bytes with an Exif block whose first directory holds Orientation = `orientation`, in
/// the byte order `order` ("II" or "MM"), put right after the start marker.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, int orientation,
                              const char* order = "MM") {
    // The first letter of the order decides how every number in the TIFF part is written. The
    // segment length outside that part does not follow it.
    const bool big = order[0] == 'M';
    auto u16 = [big](std::vector<uint8_t>& out, unsigned v) {
        out.push_back(uint8_t(big ? v >> 8 : v));
        out.push_back(uint8_t(big ? v : v >> 8));
    };
    // Writes the two halves through u16 in the same byte order. The value 8 comes out as 00 00 00
    // 08 for "MM" and as 08 00 00 00 for "II".
    auto u32 = [&](std::vector<uint8_t>& out, unsigned v) {
        u16(out, big ? v >> 16 : v & 0xFFFF);
        u16(out, big ? v & 0xFFFF : v >> 16);
    };
    std::vector<uint8_t> tiff{uint8_t(order[0]), uint8_t(order[1])};
    u16(tiff, 42);
    u32(tiff, 8);  // the first directory, right after this header
    u16(tiff, 1);  // one entry: Orientation, a SHORT, one value
    u16(tiff, 0x0112), u16(tiff, 3), u32(tiff, 1);
    // A directory entry has four bytes for its value. A SHORT fills the first two in either byte
    // order, and the zero after it pads the rest.
    u16(tiff, unsigned(orientation)), u16(tiff, 0);
    u32(tiff, 0);                               // no next directory
    // The length counts its own two bytes and the six of the Exif name, but not the FF E1 marker.
    // The TIFF part is 8 bytes of header, 2 of count, 12 of entry and 4 of next offset, 26 in all,
    // so the length is 34.
    const size_t length = 2 + 6 + tiff.size();  // a JPEG segment's length is big-endian
    std::vector<uint8_t> app1{0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    app1.insert(app1.end(), {'E', 'x', 'i', 'f', 0, 0});
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST_F(CaptureTest, AJpegStoredTurnedIsShownAsItsExifOrientationSays) {
    // The picture as shown: 64 x 48, red at its top-left corner, green at its top-right. Each
    // row is where a phone that stored it turned put those corners in the file.
    enum Corner { TL, TR, BL, BR };
    // Take orientation 6: the file has red at its bottom left and green at its top left. A quarter
    // turn clockwise brings the bottom left to the top left and the top left to the top right,
    // which is the picture as shown.
    const struct {
        int orientation;
        Corner red, green;
    } cases[] = {{1, TL, TR}, {2, TR, TL}, {3, BR, BL}, {4, BL, BR},
                 {5, TL, BL}, {6, BL, TL}, {7, BR, TR}, {8, TR, BR}};
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        // Orientations 5 to 8 swap the axes, so those files are stored 48 wide and 64 high and
        // must still come out as 64 x 48.
        const bool sideways = c.orientation >= 5;
        cv::Mat stored(sideways ? 64 : 48, sideways ? 48 : 64, CV_8UC3, kBlue);
        // Returns a view into the stored picture, so setTo on it paints the picture itself. Sides
        // and offsets are multiples of 16, which keeps each coloured corner in JPEG blocks of its
        // own and away from the blue around it.
        auto block = [&](Corner at) {
            const int x = (at == TL || at == BL) ? 0 : stored.cols - 16;
            const int y = (at == TL || at == TR) ? 0 : stored.rows - 16;
            return stored(cv::Rect(x, y, 16, 16));
        };
        block(c.red).setTo(kRed);
        block(c.green).setTo(kGreen);
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(cv::imencode(".jpg", stored, jpeg));
        // Odd orientations are written big-endian and even ones little-endian, so both byte orders
        // pass through the whole capture and not just through the parser.
        const auto bytes = WithExif(jpeg, c.orientation, c.orientation % 2 ? "MM" : "II");
        const auto file = files.Path("turned-" + std::to_string(c.orientation) + ".jpg");
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before Open reads it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        MakeHost(1280, 720);
        Open("file:" + file.string());
        ASSERT_EQ(initialized, 1) << errors.size() << " errors";
        // The counter belongs to the fixture and would reach 2 with the next case's host, so it
        // starts again for each orientation.
        initialized = 0;
        EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 48));
        // JPEG changes colours a little, hence the wide tolerance. The two blue checks on the
        // lower corners matter as well: a mirrored or turned result would bring red or green
        // there.
        EXPECT_TRUE(Near(At(6, 6), 255, 0, 0, 40));
        EXPECT_TRUE(Near(At(57, 6), 0, 255, 0, 40));
        EXPECT_TRUE(Near(At(6, 41), 0, 0, 255, 40));
        EXPECT_TRUE(Near(At(57, 41), 0, 0, 255, 40));
        EXPECT_TRUE(errors.empty());
    }
}

// Calls the parser directly, without a host. Anything it cannot read as an orientation from 1 to 8
// gives 1, the upright one, so a damaged or missing block never stops a picture from being shown.
TEST(StillPictureOrientationTest, ReadsOnlyWhatTheBytesHold) {
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(8, 8, CV_8UC3, kBlue), jpeg));
    const auto six = WithExif(jpeg, 6);
    // Twenty bytes are the start marker (2), the segment marker and length (4), the Exif name (6)
    // and the TIFF header (8). The segment still claims 34 bytes and the header still points at a
    // directory, but none of the directory's bytes are there to read.
    std::vector<uint8_t> cut(six.begin(), six.begin() + 20);  // the block ends inside its directory
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int orientation;
    } cases[] = {
        {"no Exif block", jpeg, 1},
        {"big-endian", six, 6},
        {"little-endian", WithExif(jpeg, 8, "II"), 8},
        {"a value no orientation has", WithExif(jpeg, 9), 1},
        {"cut short", cut, 1},
        {"no JPEG", {0x89, 'P', 'N', 'G'}, 1},
        {"nothing", {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::StillPictureSource::ExifOrientation(c.bytes), c.orientation) << c.what;
}

TEST_F(CaptureTest, AVideoFarLargerThanTheScreenIsShownWholeAtTheScreensSize) {
    // MJPG decodes at an eighth of the size where that is enough: the picture still lands
    // whole and the right way round.
    MakeHost(80, 60);
    // 640 x 480 is exactly eight times the 80 x 60 screen. Red and green lie on one diagonal and
    // blue on the other, so a mirrored picture would show blue at (10, 10) and one turned half
    // round would show green there.
    cv::Mat picture(480, 640, CV_8UC3, kBlue);
    picture(cv::Rect(0, 0, 320, 240)).setTo(kRed);
    picture(cv::Rect(320, 240, 320, 240)).setTo(kGreen);
    Open("file:" + files.Frames("big.avi", {picture, picture}).string());
    ASSERT_EQ(initialized, 1);
    EXPECT_EQ(capture->GetMat().size(), cv::Size(80, 60));
    EXPECT_TRUE(Near(At(10, 10), 255, 0, 0));
    EXPECT_TRUE(Near(At(70, 50), 0, 255, 0));
    EXPECT_TRUE(Near(At(70, 10), 0, 0, 255));
    EXPECT_TRUE(Near(At(10, 50), 0, 0, 255));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureTest, ItsEventsAndFlagAreSettledBeforeAnyUpdate) {
    // A behaviour that woke before the capture still sees this frame's state in its Update.
    struct Watcher : engine::Behaviour {
        CameraCapture* capture = nullptr;
        std::vector<std::pair<bool, bool>> seen;  // (initialised, new frame) per Update
        void Update() override {
            seen.emplace_back(capture->IsInitialized(), capture->DidUpdateThisFrame());
        }
    };
    engine::SceneObject* o = host->MakeObject("Watcher");
    auto* watcher = o->AddComponent<Watcher>();
    watcher->capture = capture;
    // Lets the watcher run once before anything is captured. Its records are then cleared, so
    // seen[0] belongs to the first frame after Initialize.
    host->Step();
    watcher->seen.clear();
    CameraCapture::SetSource("synthetic");
    capture->Initialize();
    host->Step(3);
    // 30 pictures a second asked for, 60 frames: a new one every other frame.
    ASSERT_EQ(watcher->seen.size(), 3u);
    EXPECT_EQ(watcher->seen[0], std::make_pair(true, true));
    EXPECT_EQ(watcher->seen[1], std::make_pair(true, false));
    EXPECT_EQ(watcher->seen[2], std::make_pair(true, true));
}

// One row of the fitting table: a picture of one size on a screen of one orientation, and the
// frame size expected from it. A screen left out is passed on as 0 x 0.
struct FitCase {
    const char* name;
    cv::Size picture;
    bool portraitScreen;
    cv::Size frame;
    cv::Size screen = {};  // none: no limit but the largest texture
};

// Runs the fitting functions by themselves, with no host, source or capture thread, so a wrong
// size here points straight at the arithmetic.
class FrameFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FrameFitTest, FramesTakeTheScreensOrientationAndKeepTheirTop) {
    const FitCase& c = GetParam();
    engine::CaptureRequest request;  // 1280 x 720 asked
    request.portraitScreen = c.portraitScreen;
    request.screenWidth = c.screen.width;
    request.screenHeight = c.screen.height;
    // A picture in the screen's orientation keeps its aspect; one in the other is cut to the
    // requested 16:9, turned if need be. 640 x 480 on a portrait screen keeps its 480 rows and
    // takes 480 * 9 / 16 = 270 columns.
    const cv::Size size = engine::FittedFrameSize(c.picture, request);
    EXPECT_EQ(size, c.frame);

    // Green with red edges all round and a white band above the centre: the frame keeps
    // the band above its middle (no turn) and loses the edges on the cropped axis.
    cv::Mat picture(c.picture, CV_8UC3, kRed);
    // The red edge is an eighth of each side, thinner than what a crop removes: 640 to 270 columns
    // takes away 370, while the two edges together are 160. The white band lies between 40 and 45
    // percent of the height, just above the middle.
    const int ex = c.picture.width / 8, ey = c.picture.height / 8;
    picture(cv::Rect(ex, ey, c.picture.width - 2 * ex, c.picture.height - 2 * ey)).setTo(kGreen);
    picture.rowRange(c.picture.height * 4 / 10, c.picture.height * 9 / 20).setTo(kWhite);
    // The caller allocates the frame at the fitted size. FitPicture fills it with the picture
    // cropped, scaled and converted to RGBA.
    cv::Mat frame(size, CV_8UC4), scratch;
    ASSERT_TRUE(engine::FitPicture(picture, frame, scratch));
    const int cx = frame.cols / 2, cy = frame.rows / 2;
    // Walks down the middle column to the first white row. It stays at -1 when no band is found,
    // which the check for at least 0 then reports.
    int band = -1;
    for (int y = 0; y < frame.rows && band < 0; ++y)
        if (Near(frame.at<cv::Vec4b>(y, cx), 255, 255, 255)) band = y;
    EXPECT_GE(band, 0);
    EXPECT_LT(band, cy);
    EXPECT_TRUE(Near(frame.at<cv::Vec4b>(frame.rows * 3 / 4, cx), 0, 255, 0));
    // Cut where the frame's aspect is narrower (or flatter) than the picture's.
    const double frameAspect = double(size.width) / size.height;
    // The one percent of slack below keeps the rounding of sizes to whole pixels from counting as
    // a cut.
    const double pictureAspect = double(c.picture.width) / c.picture.height;
    const bool sidesCut = frameAspect < pictureAspect * 0.99;
    const bool topCut = frameAspect > pictureAspect * 1.01;
    // Green at the left edge means that the red border was cropped away, red means that it was
    // kept. Comparing this with sidesCut checks both directions: a needed crop happened and no
    // other one did. The next line does the same for the bottom edge.
    EXPECT_EQ(Near(frame.at<cv::Vec4b>(frame.rows * 3 / 4, 0), 0, 255, 0), sidesCut);
    EXPECT_EQ(Near(frame.at<cv::Vec4b>(frame.rows - 1, cx), 0, 255, 0), topCut);
}

// Shrinking stops where the frame still covers the screen: 3000 x 4000 on 720 x 1280 is limited by
// the height, so 1280 rows give 960 columns, more than the 720 needed. With no screen the largest
// side is 4096, which turns 5000 x 2500 into 4096 x 2048.
INSTANTIATE_TEST_SUITE_P(
    Orientation, FrameFitTest,
    ::testing::Values(
        FitCase{"LandscapeOnPortraitIsCroppedToPortrait", {640, 480}, true, {270, 480}},
        FitCase{"PortraitOnPortraitStays", {480, 640}, true, {480, 640}},
        FitCase{"LandscapeOnLandscapeStays", {640, 480}, false, {640, 480}},
        FitCase{"PortraitOnLandscapeIsCroppedToLandscape", {480, 640}, false, {480, 270}},
        FitCase{"SquareStays", {300, 300}, true, {300, 300}},
        FitCase{
            "ALargePictureShrinksToCoverTheScreen", {3000, 4000}, true, {960, 1280}, {720, 1280}},
        FitCase{"ACroppedOneToo", {4000, 3000}, true, {720, 1280}, {720, 1280}},
        FitCase{"ASmallerOneIsNotEnlarged", {480, 640}, true, {480, 640}, {720, 1280}},
        FitCase{"NothingBeyondTheLargestTexture", {5000, 2500}, false, {4096, 2048}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, ALandscapeFileOnAPortraitScreenIsShownUprightAndCropped) {
    MakeHost(720, 1280);
    // The frame has the file's own 480 rows, so nothing is scaled and the colours can be compared
    // exactly. White at the top row and green at the bottom show that only the sides were cut and
    // that the picture was not turned.
    cv::Mat picture(480, 640, CV_8UC3, kGreen);
    picture.rowRange(0, 40).setTo(kWhite);
    Open("file:" + files.Image("wide.png", picture).string());
    ASSERT_EQ(initialized, 1);
    EXPECT_EQ(capture->GetMat().size(), cv::Size(270, 480));
    EXPECT_TRUE(Near(At(135, 0), 255, 255, 255, 0));
    EXPECT_TRUE(Near(At(135, 479), 0, 255, 0, 0));
}

// A screen, a requested size and the frame the synthetic camera should make of them.
struct SyntheticSizeCase {
    int screenWidth, screenHeight, requestedWidth, requestedHeight;
    cv::Size frame;
};

class SyntheticSizeTest : public CaptureTest,
                          public ::testing::WithParamInterface<SyntheticSizeCase> {};

// The synthetic camera draws at the size asked, so nothing is cropped as it would be for a file.
// When the request lies the other way from the screen its sides change places: 640 x 480 on a
// portrait screen gives 480 x 640.
TEST_P(SyntheticSizeTest, TheSyntheticCameraGivesTheRequestedSizeTurnedToTheScreen) {
    const auto& c = GetParam();
    MakeHost(c.screenWidth, c.screenHeight);
    capture->requestedWidth = c.requestedWidth;
    capture->requestedHeight = c.requestedHeight;
    Open("synthetic");
    ASSERT_EQ(initialized, 1);
    EXPECT_EQ(capture->GetMat().size(), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SyntheticSizeTest,
                         ::testing::Values(SyntheticSizeCase{720, 1280, 1280, 720, {720, 1280}},
                                           SyntheticSizeCase{1280, 720, 1280, 720, {1280, 720}},
                                           SyntheticSizeCase{720, 1280, 640, 480, {480, 640}},
                                           SyntheticSizeCase{1280, 720, 480, 640, {640, 480}}));

/// Colour names of the frames that became current over `frames` engine frames ('-' for a
/// frame without a new one).
std::string Sequence(testing_support::TestHost& host, CameraCapture& capture, int frames) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        // Steps before it looks, so the first letter stands for the frame after the one Open
        // already showed.
        host.Step();
        if (!capture.DidUpdateThisFrame()) {
            out += '-';
            continue;
        }
        // Row 24, column 32 is the middle of the usual 64 x 48 frame. Frames given to this helper
        // must be at least 33 wide and 25 high, or the read falls outside the picture.
        const cv::Vec4b p = capture.GetMat().at<cv::Vec4b>(24, 32);
        // A colour that matches none gives '?', so a blend or a wrong conversion shows up in the
        // failed comparison at its place in the sequence.
        out += Near(p, 255, 0, 0)       ? 'R'
               : Near(p, 0, 255, 0)     ? 'G'
               : Near(p, 0, 0, 255)     ? 'B'
               : Near(p, 255, 255, 255) ? 'W'
                                        : '?';
    }
    return out;
}

TEST_F(CaptureTest, AVideoPlaysAtItsRateByTheEngineClockAndLoops) {
    Open("file:" + files.Video("four.avi", {kRed, kGreen, kBlue, kWhite}).string());
    ASSERT_EQ(initialized, 1);
    // Red became current during Open's own step. That is why the sequence below starts with a wait
    // and then green, and why red returns only after white, when the file begins again.
    EXPECT_TRUE(Near(At(32, 24), 255, 0, 0));
    // 30 frames a second at 60 engine frames a second: a new one every other frame.
    EXPECT_EQ(Sequence(*host, *capture, 12), "-G-B-W-R-G-B");
    EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 48));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureTest, AStreamThatCannotSeekBackLoopsToo) {
    // MPEG-TS keeps no index: the file is opened again at its end.
    Open("file:" + files
                       .Video("four.ts", {kRed, kGreen, kBlue, kWhite}, 64, 48, 30,
                              cv::VideoWriter::fourcc('m', 'p', 'g', '2'))
                       .string());
    ASSERT_EQ(initialized, 1);
    // Sixteen engine frames show eight pictures and go past the end twice over, since red comes
    // back at the eighth and the sixteenth frame. Reopening keeps the rhythm: no extra '-' appears
    // at the join.
    EXPECT_EQ(Sequence(*host, *capture, 16), "-G-B-W-R-G-B-W-R");
    EXPECT_TRUE(errors.empty());
}

/// Pieces of MPEG-TS, each whole in itself, joined into one stream whose frame size changes
/// at each piece: 64x36 red, 32x24 green, 8x96 white (an aspect no camera gives), 96x54 blue,
/// two frames each at 30 a second.
std::filesystem::path PiecesOfSizes(const testing_support::CaptureFiles& files) {
    // OpenCV says this tag is unknown to MPEG-TS, and writes H.264 all the same.
    const int h264 = cv::VideoWriter::fourcc('a', 'v', 'c', '1');
    struct Piece {
        int width, height;
        cv::Scalar colour;
    };
    // Each piece is encoded by itself, so it begins with its own stream headers and a picture that
    // needs no earlier one. The number of parts made so far gives each file a distinct name,
    // piece0 to piece3.
    std::vector<std::filesystem::path> parts;
    for (const Piece& p :
         {Piece{64, 36, kRed}, Piece{32, 24, kGreen}, Piece{8, 96, kWhite}, Piece{96, 54, kBlue}})
        parts.push_back(files.Video("piece" + std::to_string(parts.size()) + ".ts",
                                    {p.colour, p.colour}, p.width, p.height, 30, h264));
    return files.Joined("pieces.ts", parts);
}

TEST_F(CaptureTest, AVideoWhoseFrameSizeChangesIsFittedAtEachChangeAndLoops) {
    // Made before Open, because the first size change may be logged as soon as the source is read.
    engine::LogCapture log;
    Open("file:" + PiecesOfSizes(files).string());
    ASSERT_EQ(initialized, 1);
    EXPECT_TRUE(Near(At(32, 18), 255, 0, 0));
    // Every piece fills the frame the first one set; the white piece is left out. Twice
    // round the file.
    EXPECT_EQ(Sequence(*host, *capture, 22), "-R-G-G-B-B-R-R-G-G-B-B");
    EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 36));
    // Corners, edges and centre are all blue, so the 96 x 54 pictures fill the 64 x 36 frame with
    // no border and nothing left over from an earlier piece.
    for (int x : {0, 32, 63})
        for (int y : {0, 18, 35})
            EXPECT_TRUE(Near(At(x, y), 0, 0, 255)) << x << "," << y << ": " << At(x, y);
    // Each change said once, though the loop makes each again.
    for (const char* change : {"from 64x36 to 32x24", "from 32x24 to 96x54", "from 96x54 to 64x36"})
        EXPECT_EQ(log.Count(std::string("changed its pictures ") + change), 1) << change;
    EXPECT_EQ(log.Count("8x96 is an aspect no camera gives"), 1);
    EXPECT_TRUE(errors.empty());
}

/// Gives the MP4 `file` the matrix of a phone's video stored sideways: shown turned a quarter
/// counter-clockwise.
void StoreSideways(const std::filesystem::path& file) {
    std::string bytes = testing_support::ReadFile(file);
    const size_t box = bytes.find("tkhd");
    ASSERT_NE(box, std::string::npos);
    ASSERT_EQ(bytes[box + 4], 0) << "a version 0 track header";
    // The first entries are 16.16 fixed point, so 0x10000 is 1, and the last is 2.30, where
    // 0x40000000 is 1. A point (x, y) goes to (y, -x): the right-hand side of the stored picture,
    // with the largest x, ends at the top.
    const int32_t matrix[9] = {0, -0x10000, 0, 0x10000, 0, 0, 0, 0, 0x40000000};
    size_t at = box + 4 + 40;  // past the version, flags, times, ids, layer and volume
    // MP4 numbers are big-endian, so the highest byte goes first: -0x10000 is written as FF FF 00
    // 00.
    for (int32_t v : matrix)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = char((uint32_t(v) >> shift) & 0xFF);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(CaptureTest, AVideoStoredSidewaysIsShownTheWayItIsMeantToBe) {
    // The stored 64 x 32 picture is 32 x 64 once turned, exactly this screen. Nothing is cropped
    // or scaled, so the size and the two colours depend on the turn alone.
    MakeHost(32, 64);
    cv::Mat picture(32, 64, CV_8UC3, kRed);
    picture.colRange(32, 64).setTo(kBlue);  // its right half, the top once turned
    const auto file = files.Frames("sideways.mp4", {picture, picture}, 30,
                                   cv::VideoWriter::fourcc('m', 'p', '4', 'v'));
    StoreSideways(file);
    Open("file:" + file.string());
    ASSERT_EQ(initialized, 1);
    ASSERT_EQ(capture->GetMat().size(), cv::Size(32, 64));
    EXPECT_TRUE(Near(At(16, 8), 0, 0, 255));
    EXPECT_TRUE(Near(At(16, 56), 255, 0, 0));
    EXPECT_TRUE(errors.empty());
}

/// A stand-in camera that changes its mode: 64x48 pictures, then 320x16 ones.
class ModeChangingSource : public engine::FrameSource {
public:
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    engine::ReadStatus Read(cv::Mat& picture, std::string&) override {
        // The first two reads give the red 64 x 48 picture, and each one after them gives a green
        // picture 320 wide and 16 high.
        picture = given_++ < 2 ? cv::Mat(48, 64, CV_8UC3, kRed) : cv::Mat(16, 320, CV_8UC3, kGreen);
        return engine::ReadStatus::Frame;
    }
    // Paced at 60 pictures a second, one for each engine frame, so the change of size falls within
    // the few steps the test takes.
    bool paced() const override { return true; }
    double pacedRate() const override { return 60; }
    std::string description() const override { return "the changer"; }

private:
    int given_ = 0;
};

TEST_F(CaptureTest, PicturesThatChangeSizeAreFittedToTheFrameAndSaidOnce) {
    // The factory replaces the choice of source by name, so "device:0" opens this class and no
    // real device is needed.
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<ModeChangingSource>();
    });
    engine::LogCapture log;
    Open("device:0");
    host->Step(5);
    // The frame keeps the size its first picture gave it, and the far wider green picture is
    // fitted into it. More pictures of the new size keep coming, yet the change is logged a single
    // time.
    EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 48));
    EXPECT_TRUE(Near(At(32, 24), 0, 255, 0));
    EXPECT_EQ(log.Count("the changer changed its pictures from 64x48 to 320x16"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureTest, PauseKeepsTheLastFrameAndPlayGoesOnFromIt) {
    Open("file:" + files.Video("four.avi", {kRed, kGreen, kBlue, kWhite}).string());
    EXPECT_EQ(Sequence(*host, *capture, 2), "-G");
    capture->Pause();
    EXPECT_FALSE(capture->IsPlaying());
    EXPECT_EQ(Sequence(*host, *capture, 6), "------");
    EXPECT_TRUE(Near(At(32, 24), 0, 255, 0));
    capture->Play();
    // Blue comes on the first step after Play. The six paused frames would have been three
    // pictures at this rate; they are not skipped, so the film goes on where it stopped.
    EXPECT_EQ(Sequence(*host, *capture, 3), "B-W");
}

// Stop differs from Pause in that the source is closed, so playing again begins at red. The
// capture stays initialised throughout, and opening the source again raises no second initialised
// event.
TEST_F(CaptureTest, StopClosesTheSourceAndPlayOpensItAgainAtTheSameSize) {
    Open("file:" + files.Video("two.avi", {kRed, kGreen}).string());
    capture->Stop();
    EXPECT_FALSE(capture->IsPlaying());
    EXPECT_TRUE(capture->IsInitialized());
    EXPECT_EQ(Sequence(*host, *capture, 4), "----");
    capture->Play();
    EXPECT_EQ(Sequence(*host, *capture, 3), "R-G");  // the file starts again
    EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 48));
    EXPECT_EQ(initialized, 1);
}

// A source name and the code that failing to open it must raise.
struct ErrorCase {
    const char* name;
    std::string sourceName;  // "$" stands for the fixture folder
    ErrorCode code;
};

class CaptureErrorTest : public CaptureTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CaptureErrorTest, AFailedOpenRaisesTheErrorEventOnceAndNothingElse) {
    // Every case makes the whole set of files, though its name points at no more than one of them.
    // That keeps the table below to plain names.
    files.Text("notes.txt", "not a video\n");
    files.Text("fake.avi", "RIFF? no\n");
    files.PngClaiming("huge.png", 40000, 40000);
    // The length 23 is given because the text ends in four zero bytes, which would otherwise end
    // the string early. The header claims 40000 x 40000, or 1.6 billion pixels, with four bytes
    // behind it.
    files.Text("huge.pgm", std::string("P5\n40000 40000\n255\n\0\0\0\0", 23));
    // Rows come first: 16 wide and 200 high, an aspect of 12.5 to 1. The video after it is 8 by
    // 96, or 12 to 1.
    files.Image("narrow.png", cv::Mat(200, 16, CV_8UC3, kGreen));
    files.Video("narrow.avi", {kWhite, kWhite}, 8, 96);
    files.Text("empty.mp4", "");
    // A fixed seed gives the same bytes on each run, so a failure with them can be repeated.
    std::mt19937 noise(7);
    std::string random(4096, '\0');
    for (char& c : random) c = char(noise());
    files.Text("random.mp4", random);
    const std::string whole =
        testing_support::ReadFile(files.Video("whole.mp4", {kRed, kGreen, kBlue, kWhite}, 64, 48,
                                              30, cv::VideoWriter::fourcc('m', 'p', '4', 'v')));
    files.Text("cut.mp4", whole.substr(0, whole.size() / 2));  // its index is at the end
    // Opening a pipe to read normally blocks until somebody writes to it, and nobody does here.
    // The case therefore also checks that the capture answers with an error and does not hang.
    ASSERT_EQ(::mkfifo(files.Path("pipe.ts").c_str(), 0600), 0);
    std::filesystem::create_directory(files.Path("folder.ts"));
    std::string sourceName = GetParam().sourceName;
    if (auto at = sourceName.find('$'); at != std::string::npos)
        sourceName.replace(at, 1, files.Path("").string());
    engine::LogCapture log;
    Open(sourceName);
    // The steps after the failure would bring out a repeated event, a late initialisation or a
    // retry.
    host->Step(3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GetParam().code);
    EXPECT_EQ(initialized, 0);
    EXPECT_EQ(disposed, 0);
    EXPECT_FALSE(capture->IsInitialized());
    EXPECT_FALSE(capture->IsPlaying());
    EXPECT_TRUE(capture->GetMat().empty());
    // The log names the code in brackets. One line per failure is expected, just like the event.
    EXPECT_EQ(log.Count(std::string("(") + engine::ToString(GetParam().code) + ")"), 1);
    EXPECT_EQ(host->world().exceptionCount(), 0);
    // The component is still usable.
    Open("synthetic");
    EXPECT_EQ(initialized, 1);
}

// The codes follow one division: a name with no device or ordinary file behind it is
// NoCameraDevice, while a file that is there but gives no usable picture is Unspecified. A name of
// no known kind is Unspecified too.
INSTANTIATE_TEST_SUITE_P(
    Codes, CaptureErrorTest,
    ::testing::Values(
        ErrorCase{"MissingDevice", "device:99", ErrorCode::NoCameraDevice},
        ErrorCase{"MissingFile", "file:$/missing.avi", ErrorCode::NoCameraDevice},
        ErrorCase{"TextFile", "file:$/notes.txt", ErrorCode::Unspecified},
        ErrorCase{"TextNamedAsVideo", "file:$/fake.avi", ErrorCode::Unspecified},
        ErrorCase{"PngClaimingTooManyPixels", "file:$/huge.png", ErrorCode::Unspecified},
        ErrorCase{"PgmClaimingTooManyPixels", "file:$/huge.pgm", ErrorCode::Unspecified},
        ErrorCase{"NarrowerThanAnyCamera", "file:$/narrow.png", ErrorCode::Unspecified},
        ErrorCase{"VideoNarrowerThanAnyCamera", "file:$/narrow.avi", ErrorCode::Unspecified},
        ErrorCase{"EmptyVideo", "file:$/empty.mp4", ErrorCode::Unspecified},
        ErrorCase{"RandomBytes", "file:$/random.mp4", ErrorCode::Unspecified},
        ErrorCase{"TruncatedVideo", "file:$/cut.mp4", ErrorCode::Unspecified},
        ErrorCase{"Fifo", "file:$/pipe.ts", ErrorCode::NoCameraDevice},
        ErrorCase{"Folder", "file:$/folder.ts", ErrorCode::NoCameraDevice},
        ErrorCase{"UnknownSource", "webcam", ErrorCode::Unspecified}),
    [](const auto& info) { return std::string(info.param.name); });

/// A stand-in device: gives `frames` grey pictures, then none (`hang`) or a broken stream.
class StandInSource : public engine::FrameSource {
public:
    StandInSource(int frames, bool hang) : frames_(frames), hang_(hang) {}
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    engine::ReadStatus Read(cv::Mat& picture, std::string& why) override {
        if (given_ < frames_) {
            // The grey rises by 40 with each picture (40, 80, 120), so successive pictures can be
            // told apart. The counter moves on here, and given_ < frames_ ends the run.
            picture = cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(40 * ++given_));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return engine::ReadStatus::Frame;
        }
        // Returns at once and does not block: the source says that nothing has come yet, and it is
        // for the capture to decide how long that may last.
        if (hang_) return engine::ReadStatus::NotYet;
        why = "the stand-in came unplugged";
        return engine::ReadStatus::Broken;
    }
    std::string description() const override { return "the stand-in"; }

private:
    int frames_, given_ = 0;
    bool hang_;
};

TEST_F(CaptureTest, ADeviceThatGivesNoFrameInTimeIsATimeout) {
    // Set before Open, and short so that the test need not sit through the usual wait.
    CameraCapture::SetTimeout(0.15);
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<StandInSource>(0, true);
    });
    Open("device:0");
    EXPECT_TRUE(host->RunUntil([&] { return !errors.empty(); }, 1000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], ErrorCode::Timeout);
    EXPECT_EQ(initialized, 0);
    EXPECT_FALSE(capture->IsInitialized());
}

TEST_F(CaptureTest, ABrokenStreamIsUnspecifiedAndKeepsTheLastFrame) {
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<StandInSource>(3, false);
    });
    Open("device:0");
    // The pictures and the break come from the capture thread, so the number of engine frames
    // until the error is not fixed. RunUntil steps until it arrives or its limit is reached.
    ASSERT_TRUE(host->RunUntil([&] { return !errors.empty(); }, 1000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], ErrorCode::Unspecified);
    EXPECT_EQ(initialized, 1);
    // A break after the first picture stops playing but not the initialised state. The last frame
    // stays readable, and Dispose still raises its event as it would for a working capture.
    EXPECT_TRUE(capture->IsInitialized());
    EXPECT_FALSE(capture->IsPlaying());
    EXPECT_EQ(capture->GetMat().size(), cv::Size(64, 48));
    host->Step(2);
    EXPECT_FALSE(capture->DidUpdateThisFrame());
    capture->Dispose();
    EXPECT_EQ(disposed, 1);
}

/// A source that throws where real decoders have thrown: in Open or in Read.
class ThrowingSource : public engine::FrameSource {
public:
    explicit ThrowingSource(bool inOpen) : inOpen_(inOpen) {}
    std::optional<engine::CaptureError> Open() override {
        // An OpenCV exception here and a standard one in Read cover both families a decoder may
        // throw. Either would end the whole process if it left a thread uncaught.
        if (inOpen_) throw cv::Exception(-215, "pixels <= limit", "imread", "loadsave.cpp", 77);
        return std::nullopt;
    }
    engine::ReadStatus Read(cv::Mat&, std::string&) override { throw std::length_error("vector"); }
    std::string description() const override { return "the thrower"; }

private:
    bool inOpen_;
};

class ThrowingSourceTest : public CaptureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ThrowingSourceTest, AnExceptionOnTheCaptureThreadIsTheSourcesError) {
    const bool inOpen = GetParam();
    CameraCapture::SetSourceFactory([inOpen](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<ThrowingSource>(inOpen);
    });
    engine::LogCapture log;
    Open("device:0");
    ASSERT_TRUE(host->RunUntil([&] { return !errors.empty(); }, 1000));
    EXPECT_EQ(errors, std::vector<ErrorCode>{ErrorCode::Unspecified});
    EXPECT_EQ(log.Count("the thrower is not a readable picture"), 1);
    EXPECT_FALSE(capture->IsInitialized());
    // Removing the factory brings back the built-in sources; with it in place, "synthetic" would
    // be handed to it as well.
    CameraCapture::SetSourceFactory(nullptr);
    Open("synthetic");  // and the app goes on
    EXPECT_EQ(initialized, 1);
}

INSTANTIATE_TEST_SUITE_P(Where, ThrowingSourceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InOpen" : "InRead"; });

/// A source whose Open blocks until the test lets it go, counting how many are open at once.
class GatedSource : public engine::FrameSource {
public:
    // Static because the factory makes the sources and the test holds no pointer to them, and
    // atomic because the test and the capture threads use them at once. The values last from one
    // test to the next, so each test sets the gate itself before it opens anything.
    static inline std::atomic<bool> gate{false};
    static inline std::atomic<int> open{0}, most{0};

    // A source that was made but never opened has not been counted, so it must not be subtracted
    // either.
    ~GatedSource() override {
        if (counted_) --open;
    }
    std::optional<engine::CaptureError> Open() override {
        counted_ = true;
        // Counted before the wait, so a source stuck in Open is included and a second one entering
        // meanwhile would raise most to 2.
        most = std::max(most.load(), ++open);
        while (!gate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::nullopt;
    }
    engine::ReadStatus Read(cv::Mat& picture, std::string&) override {
        picture = cv::Mat(48, 64, CV_8UC3, kGreen);
        return engine::ReadStatus::Frame;
    }
    bool paced() const override { return true; }
    double pacedRate() const override { return 30; }
    std::string description() const override { return "the gated source"; }

private:
    bool counted_ = false;
};

TEST_F(CaptureTest, OutsideRepeatableRunsTheFrameLoopNeverWaitsForAFile) {
    GatedSource::gate = false;
    // In a repeatable run the frame loop waits for a file's picture, which keeps the other tests
    // exact. Here that is switched off, so the loop must go on while Open is still blocked.
    CameraCapture::SetRepeatable(false);
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<GatedSource>();
    });
    engine::LogCapture log;
    Open("file:gated");
    // Had a frame waited for the source, it would have timed out (5 s) with an error here.
    host->Step(3);
    EXPECT_EQ(initialized, 0);
    EXPECT_TRUE(errors.empty());
    GatedSource::gate = true;
    ASSERT_TRUE(host->RunUntil([&] { return initialized == 1; }, 5000));
    // Stopping a source that is busy does not wait for it either.
    GatedSource::gate = false;
    capture->Stop();
    capture->Play();
    host->Step(2);
    EXPECT_EQ(log.Count("did not stop in time"), 0);
    // Lets the source that Play opened leave its wait, so that its thread can end when the host is
    // torn down.
    GatedSource::gate = true;
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureTest, AStoppedSourceEndsBeforeTheNextOneOpens) {
    GatedSource::gate = false;
    GatedSource::most = 0;
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<GatedSource>();
    });
    CameraCapture::SetSource("file:gated");
    capture->Initialize();  // its Open blocks
    // Gives the first thread time to reach its blocked Open. The sleep after the loop gives the
    // later ones time to open too early, if they were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int visit = 0; visit < 3; ++visit) capture->Initialize();  // each disposes the last
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GatedSource::gate = true;
    ASSERT_TRUE(host->RunUntil([&] { return initialized == 1; }, 5000));
    // Four sources were asked for in turn, but no two were ever inside Open or alive after it
    // together.
    EXPECT_EQ(GatedSource::most, 1);
}

TEST_F(CaptureTest, TheEndOfARunDoesNotKeepAStartingCaptureThreadWaiting) {
    GatedSource::gate = false;
    CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<GatedSource>();
    });
    CameraCapture::SetSource("file:gated");
    capture->Initialize();  // its Open blocks
    capture->Initialize();  // this one waits for the first to end before it opens
    // Disposes the second session while its thread is still waiting for the first and has opened
    // nothing. With the gate open the first can finish, and the second has to notice that it is no
    // longer wanted.
    capture->Dispose();
    GatedSource::gate = true;
    engine::LogCapture log;
    engine::CaptureSession::EndRetiredThreads(2);
    EXPECT_EQ(log.Count("did not stop in time"), 0);
}

/// How a camera file might make the video library dial `address` ("127.0.0.1:port").
struct DialCase {
    const char* name;
    // Functions and not plain strings, because the port is known only once the test has its
    // listener. Lambdas that capture nothing convert to these pointers.
    std::string (*file)(const std::string& address);  // the file's name
    std::string (*text)(const std::string& address);  // and what it holds
};

class AddressTest : public CaptureTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(AddressTest, ACameraFileNeverReachesAnAddress) {
    // Non-blocking, so that the accept at the end returns at once with -1 when nobody has
    // connected.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, which lets the system pick a free one; getsockname reads it back after
    // the bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket by itself and queues them. One made
    // at any time during the test would still be waiting for the accept at the end.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string at = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const std::string name = GetParam().file(at);
    files.Text(name, GetParam().text(at));
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(files.Path(""));
    CameraCapture::SetTimeout(1);
    Open("file:" + name);
    std::filesystem::current_path(before);
    ASSERT_TRUE(host->RunUntil([&] { return !errors.empty(); }, 1000));
    // The file exists but gives no picture, hence Unspecified. An error alone would not prove
    // enough, as a refused connection also ends in one, so the accept below checks the socket.
    EXPECT_EQ(errors, std::vector<ErrorCode>{ErrorCode::Unspecified});
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the address was dialled";
    ::close(listener);
}

// Three ways to an address: a file name with a protocol in front, an HLS playlist whose piece is a
// web address, and a concat list that names a socket.
INSTANTIATE_TEST_SUITE_P(
    Files, AddressTest,
    ::testing::Values(DialCase{"NamedLikeAnAddress",
                               [](const std::string& a) { return "tcp:" + a; },
                               [](const std::string&) { return std::string("not a video\n"); }},
                      DialCase{"PlaylistNamingAnAddress",
                               [](const std::string&) { return std::string("list.m3u8"); },
                               [](const std::string& a) {
                                   return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://" +
                                          a + "/piece.ts\n#EXT-X-ENDLIST\n";
                               }},
                      DialCase{"ListOfPiecesNamingAnAddress",
                               [](const std::string&) { return std::string("pieces.ffconcat"); },
                               [](const std::string& a) {
                                   return "ffconcat version 1.0\nfile 'tcp://" + a + "'\n";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, DisposeRaisesTheDisposedEventOnceAfterAnInitialisation) {
    CameraCapture::SetSource("synthetic");
    capture->Initialize();
    capture->Dispose();  // before the first frame: nothing was initialised
    EXPECT_EQ(disposed, 0);
    Open("synthetic");
    capture->Dispose();
    capture->Dispose();
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(capture->IsInitialized());
    EXPECT_TRUE(capture->GetMat().empty());
    host->Step();
    EXPECT_FALSE(capture->DidUpdateThisFrame());
    // Initialising an initialised capture disposes it first.
    Open("synthetic");
    // Counted through: the two opens before this line initialised twice and the first was disposed
    // once. This call disposes the second, which makes two, and the step after it brings the third
    // initialisation.
    capture->Initialize();
    EXPECT_EQ(disposed, 2);
    host->Step();
    EXPECT_EQ(initialized, 3);
}

TEST_F(CaptureTest, DestroyingItDisposesAndTellsOnlyListenersThatStillExist) {
    struct Listener : engine::Behaviour {
        int calls = 0;
    };
    auto* alive = host->MakeObject("Alive")->AddComponent<Listener>();
    auto* gone = host->MakeObject("Gone")->AddComponent<Listener>();
    for (Listener* l : {alive, gone}) {
        // A persistent call names its target object beside the function to run, so the event can
        // tell whether that object still exists. The lambdas used elsewhere in the fixture have no
        // such target.
        engine::Event<>::PersistentCall call;
        call.target = l;
        call.method = "Count";
        call.invoke = [](engine::Object& o) { ++static_cast<Listener&>(o).calls; };
        capture->onDisposed.persistent.push_back(call);
    }
    Open("synthetic");
    // This object goes at once and its call stays in the event's list. The feed is destroyed after
    // it and disposes its capture by the next step, when the event meets one living target and one
    // dead one. From then on feed and capture must not be used.
    engine::DestroyImmediate(gone->sceneObject());
    engine::Destroy(feed);
    host->Step();
    EXPECT_EQ(alive->calls, 1);
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(host->world().exceptionCount(), 0);
}

// The synthetic camera gives the rate asked of it by the engine's clock, into one picture
// of one size; a turn between its pictures shows at once.
TEST_F(CaptureTest, SyntheticFramesComeAtTheRequestedRateIntoOnePicture) {
    struct Case {
        float fps;
        const char* sequence;  // 12 frames at 60 Hz, "N" a new picture
    };
    // Pictures lie 60 / fps engine frames apart: two for 30 and four for 15. In each sequence the
    // first new one comes one engine frame sooner after Open's picture than that spacing.
    for (const Case& c :
         {Case{30, "N-N-N-N-N-N-"}, Case{15, "--N---N---N-"}, Case{60, "NNNNNNNNNNNN"}}) {
        SCOPED_TRACE(c.fps);
        MakeHost(1280, 720);
        capture->requestedFPS = c.fps;
        Open("synthetic");
        std::set<const uint8_t*> buffers;
        std::string seen;
        for (int i = 0; i < 12; ++i) {
            host->Step();
            seen += capture->DidUpdateThisFrame() ? 'N' : '-';
            ASSERT_EQ(capture->GetMat().size(), cv::Size(1280, 720));
            // Keeps the address alone and not a cv::Mat. A kept header would share the pixels, and
            // the capture would then have to write its next picture somewhere else.
            buffers.insert(capture->GetMat().data);
        }
        EXPECT_EQ(seen, c.sequence);
        EXPECT_EQ(buffers.size(), 1u);
        // The case at 15 a second is the telling one. Its pictures fall on frames 3, 7 and 11, so
        // the next is due on frame 15, yet the turn must show on frame 13.
        host->SetAttitude(engine::Quaternion::AngleAxis(100, {1, 0, 0}));
        host->Step();
        EXPECT_TRUE(capture->DidUpdateThisFrame()) << "a turn is not kept waiting";
    }
}

// A copy of the frame kept past its frame (a cv::Mat header shares the pixels) keeps the
// picture it was taken from: the buffers the capture writes next are never the kept one.
TEST_F(CaptureTest, AFrameKeptPastItsFrameNeverChanges) {
    // A device whose every picture differs from the one before.
    class Counting : public engine::FrameSource {
    public:
        std::optional<engine::CaptureError> Open() override { return std::nullopt; }
        engine::ReadStatus Read(cv::Mat& picture, std::string&) override {
            // The grey changes with each picture, from 1 up to 199 and then round to 0, so no two
            // in a row are equal.
            picture = cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(++given_ % 200));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return engine::ReadStatus::Frame;
        }
        std::string description() const override { return "a counting camera"; }

    private:
        int given_ = 0;
    };
    for (const std::string source : {"synthetic", "device:0"}) {
        SCOPED_TRACE(source);
        MakeHost(64, 48);
        if (source == "device:0")
            CameraCapture::SetSourceFactory([](const std::string&, const engine::CaptureRequest&) {
                return std::make_unique<Counting>();
            });
        Open(source);
        ASSERT_TRUE(host->RunUntil([&] { return capture->DidUpdateThisFrame(); }, 1000));
        // This copies the header and shares the pixels with the capture, while the clone beside it
        // has pixels of its own. Comparing the two at the end shows whether the capture wrote into
        // the shared ones.
        const cv::Mat kept = capture->GetMat();
        const cv::Mat picture = kept.clone();
        // Three new pictures are enough to catch two buffers used in turn, which would come back
        // to the kept one by the second.
        int newFrames = 0;
        bool changed = false;  // a new frame showed something else: the test can see a change
        for (int i = 0; i < 1000 && newFrames < 3; ++i) {
            // Turns the device 20 degrees further on each step, so the synthetic camera has
            // something new to draw. The counting camera pays no heed to it.
            engine::Input::SetAttitude(
                engine::Quaternion::AngleAxis(float(20 * (i + 1)), {0, 0, 1}) *
                engine::DeviceAttitude::kUpright);
            host->Step();
            if (capture->DidUpdateThisFrame()) {
                ++newFrames;
                changed = changed || cv::norm(capture->GetMat(), picture, cv::NORM_INF) != 0;
            }
            // Engine steps can run far faster than real time; the pause gives the device's own
            // thread a chance to deliver.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(newFrames, 3);
        EXPECT_TRUE(changed);
        EXPECT_EQ(cv::norm(kept, picture, cv::NORM_INF), 0) << "the kept frame is as it was";
    }
}

TEST_F(CaptureTest, TheSyntheticFrameShowsThisFramesAttitude) {
    Open("synthetic");
    // Drawn by the same class at the default size, so the comparison can ask for identical pixels.
    // It shows which attitude the capture used, not whether the drawing is right.
    const engine::SyntheticCamera reference(1280, 720);
    cv::Mat expected;
    const engine::Quaternion turns[] = {engine::Quaternion::AngleAxis(100, {1, 0, 0}),
                                        engine::Quaternion::AngleAxis(30, {0, 0, 1}) *
                                            engine::Quaternion::AngleAxis(80, {1, 0, 0})};
    // The picture depends on its number as well as on the attitude. Each turn brings a new picture
    // at once, so one step per turn uses the numbers 1 and 2.
    long long frame = 1;  // the first frame (0) came with Open
    for (const auto& attitude : turns) {
        host->SetAttitude(attitude);
        host->Step();
        reference.Render(attitude, frame++, expected);
        EXPECT_EQ(cv::norm(capture->GetMat(), expected, cv::NORM_INF), 0);
    }
}

TEST(VideoModules, DevicesAndFilesEachOpenThroughTheirModule) {
    // A module that failed to load would say so (Unspecified, "is not installed").
    auto device = engine::MakeDeviceSource(4242, {});
    auto error = device->Open();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::NoCameraDevice) << error->message;
    EXPECT_EQ(error->message, "no capture device /dev/video4242");
    testing_support::CaptureFiles files;
    auto file = engine::MakeFileSource(files.Video("two.avi", {kRed, kGreen}), {});
    // Open returns an error or nothing, so false means that the file was opened.
    EXPECT_FALSE(file->Open());
}

TEST_F(CaptureTest, AutoFallsBackToTheSyntheticCameraWithoutADevice) {
    // Only a machine without capture devices reaches the fallback, so elsewhere the test is
    // skipped and does not open a real camera.
    if (!engine::PresentCaptureDevices().empty())
        GTEST_SKIP() << "this machine has a capture device";
    engine::LogCapture log;
    Open("auto");
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(log.Count("using the synthetic camera"), 1);
    EXPECT_EQ(capture->GetMat().size(), cv::Size(1280, 720));
}

}  // namespace
