// Sharing: the PNG in the data folder, and on Android the calls into Java that send it with
// the text, recorded by a test bridge. The screen here is the null device's (black).
#include "app/services/share_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "build_config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/render/image_codec.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_java_bridge.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingJavaBridge;

// Reads the whole file in binary, so the bytes can be compared exactly. A file that cannot be
// opened gives "" and no failure, so a caller that compares two results needs at least one of them
// known to be a real picture.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A picture that does not decode is recorded as a non-fatal failure with the decoder's reason. The
// default image is then returned, so callers can read its fields without a check of their own.
engine::DecodedImage Decode(const fs::path& png) {
    const std::string bytes = ReadFile(png);
    std::string error;
    auto image = engine::ImageCodec::Decode(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &error);
    EXPECT_TRUE(image) << png << ": " << error;
    return image ? *image : engine::DecodedImage{};
}

// A string argument as the recorded calls show it.
std::string Q(const std::string& s) {
    // The bridge's own formatter adds the quotes and escapes, so an expected line matches the
    // recorded one even for text with line breaks, quotes or Japanese.
    return RecordingJavaBridge::Show(engine::JavaValue(s));
}

// Turns a local wall-clock time into a time point. The file names under test are in local time
// too, so the expected names hold in whatever time zone the test runs.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: May 2024 is stored as 124 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime find out whether summer time applies on that date. With 0, a zone on summer
    // time in May would move 13:45:01 by an hour and the expected name 2024-05-01-134501 would no
    // longer match.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The message a default record sends: text, tag and link, one a line, with no line break after the
// link. It takes the hashtag and host from build_config, as the record's defaults do, so a build
// with other values still passes.
const std::string kDefaultText = "Happy game!\n" + std::string(build_config::kDefaultHashtag) +
                                 "\nhttps://" + build_config::kStoreWebHost +
                                 "/store/apps/developer?id=Vorlent";

// Runs shares against a stopped clock, so file names are known in advance. No Java bridge is set
// up here: tests on this fixture see the desktop behaviour.
class ShareHelperTest : public ::testing::Test {
protected:
    static testing_support::TestHostOptions Options() {
        // The fixtures as assets: render/corners_2x2 is the resource image.
        auto options = testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES);
        options.openStore = false;
        return options;
    }
    void SetUp() override {
        // The clock reads now_ at the time of the call, so a test moves time by changing the
        // field. The lambda holds this fixture's address, which is why TearDown has to take it out
        // again before the fixture is destroyed.
        ShareHelper::SetClock([this] { return now_; });
    }
    void TearDown() override { ShareHelper::SetClock({}); }

    fs::path DataDir() const { return engine::Application::dataDir(); }
    // The name for the starting value of now_. It is fixed text: after a test moves now_ on, it
    // still names the first second's picture.
    fs::path SharedFile() const { return DataDir() / "2024-05-01-134501.png"; }
    // Lists hidden files as well, so a comparison with the expected names also shows that no
    // temporary file was left. The folder must exist, or the iterator throws.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(DataDir()))
            names.push_back(e.path().filename());
        // Directory order is unspecified. Sorted by bytes, '-' comes before '.', so "134501-1.png"
        // stands ahead of "134501.png" in expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing_support::TestHost host{Options()};
    std::chrono::system_clock::time_point now_ = LocalTime(2024, 5, 1, 13, 45, 1);
};

// Adds a recording Java bridge to the same host and clock. With it in place a share goes on to
// build and send an intent, and the test reads the calls back as text lines.
class ShareHelperAndroidTest : public ShareHelperTest {
protected:
    void SetUp() override {
        ShareHelperTest::SetUp();
        NewBridge();
    }
    void TearDown() override {
        // Runs after the test body, so a reference leaked on an error path is caught as well as
        // one leaked by a share that succeeded.
        EXPECT_EQ(bridge->liveReferences(), 0) << "every Java reference is released";
        ShareHelperTest::TearDown();
    }

    // A fresh Java runtime (references count from #1 again) with the intent's constants and
    // a package name; the one it replaces must have released everything.
    void NewBridge() {
        // SetUp calls this with no bridge yet; later calls come from tests that loop over cases,
        // where each case's leaks must be caught before its bridge is dropped.
        if (bridge) {
            EXPECT_EQ(bridge->liveReferences(), 0);
        }
        bridge = std::make_unique<RecordingJavaBridge>();
        bridge->Answer("android.content.Intent.ACTION_SEND", "android.intent.action.SEND");
        bridge->Answer("android.content.Intent.EXTRA_STREAM", "android.intent.extra.STREAM");
        bridge->Answer("android.content.Intent.EXTRA_TEXT", "android.intent.extra.TEXT");
        bridge->Answer("android.content.Intent.EXTRA_SUBJECT", "android.intent.extra.SUBJECT");
        // Keyed by the bare method name, unlike the static constants above, which need their full
        // class path. A test may answer the same key again, and the later answer is the one used.
        bridge->Answer("getPackageName", "org.ostrelle.camera");
    }
    const std::vector<std::string>& Calls() const { return bridge->calls(); }
    bool Called(const std::string& line) const {
        // The whole line must be equal, reference numbers included, so a match also proves which
        // objects took part in the call.
        return std::find(Calls().begin(), Calls().end(), line) != Calls().end();
    }
    // The recorded line of the call that put `extra` into the intent, or "".
    std::string PutExtraLine(const std::string& extra) const {
        // The intent is #2 because a share first fetches the activity (#1) and then creates the
        // intent. That holds for the first share on a fresh bridge. The closing quote from Q is
        // part of the prefix, so a longer extra name does not match.
        for (const auto& line : Calls())
            if (line.rfind("#2.putExtra(" + Q(extra), 0) == 0) return line;
        return "";
    }

    std::unique_ptr<RecordingJavaBridge> bridge;
};

TEST_F(ShareHelperTest, ANewRecordHoldsTheDefaults) {
    const ShareHelper::ShareData data;
    EXPECT_EQ(data.ShareText, "Happy game!");
    EXPECT_EQ(data.TagText, build_config::kDefaultHashtag);
    EXPECT_EQ(data.GameLink, std::string("https://") + build_config::kStoreWebHost +
                                 "/store/apps/developer?id=Vorlent");
    EXPECT_EQ(data.Subject, "GAME!");
    // An empty image name selects the screen as the picture.
    EXPECT_EQ(data.ImageName, "");
}

TEST_F(ShareHelperTest, FileNamesAreTheLocalTimeWithAFourDigitYear) {
    // The function only formats the time: hour, minute and second run together, padded with zeros.
    // The counter for a name already taken is added later, when the file is written.
    EXPECT_EQ(ShareHelper::FileNameAt(LocalTime(2024, 5, 1, 13, 45, 1)), "2024-05-01-134501.png");
    EXPECT_EQ(ShareHelper::FileNameAt(LocalTime(2031, 12, 9, 0, 0, 59)), "2031-12-09-000059.png");
}

TEST_F(ShareHelperAndroidTest, AShareWithTheScreenSendsThePngThroughTheFileProvider) {
    const ShareHelper::ShareData data;
    const fs::path path = ShareHelper::Post(&data, true);

    EXPECT_EQ(path, SharedFile());
    const engine::DecodedImage image = Decode(path);
    // The size of the null device's screen, which shows that the picture came from there.
    EXPECT_EQ(image.width, 720);
    EXPECT_EQ(image.height, 1280);
    // The full list is compared, order included. Numbers are given out as objects are returned:
    // setAction, putExtra and setType hand back the intent under new numbers (#3, #7 to #10), and
    // those references have to be released too. Strings take no number.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "org.ostrelle.engine.PlayerActivity.currentActivity -> #1",
                  "new android.content.Intent() -> #2",
                  "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
                  "#2.setAction(\"android.intent.action.SEND\") -> #3",
                  "#1.getApplicationContext() -> #4",
                  "#4.getPackageName() -> \"org.ostrelle.camera\"",
                  "new java.io.File(" + Q(path.string()) + ") -> #5",
                  "android.support.v4.content.FileProvider.getUriForFile(#4, "
                  "\"org.ostrelle.camera.fileprovider\", #5) -> #6",
                  "android.content.Intent.EXTRA_STREAM -> \"android.intent.extra.STREAM\"",
                  "#2.putExtra(\"android.intent.extra.STREAM\", #6) -> #7",
                  "#2.setType(\"image/png\") -> #8",
                  "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                  "#2.putExtra(\"android.intent.extra.TEXT\", " + Q(kDefaultText) + ") -> #9",
                  "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
                  "#2.putExtra(\"android.intent.extra.SUBJECT\", \"GAME!\") -> #10",
                  "#1.startActivity(#2)",
              }));
}

TEST_F(ShareHelperAndroidTest, AShareWithoutAnImageSendsOnlyTheTextAsHtml) {
    const ShareHelper::ShareData data;
    // With no picture there is no path to return, so the result is empty even though the share was
    // sent.
    EXPECT_EQ(ShareHelper::Post(&data, false), fs::path());

    EXPECT_TRUE(Files().empty()) << "no picture is written";
    // Neither the context, the File nor the Uri is fetched, so the text extra comes back as #5
    // here, against #9 when a picture is sent.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "org.ostrelle.engine.PlayerActivity.currentActivity -> #1",
                  "new android.content.Intent() -> #2",
                  "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
                  "#2.setAction(\"android.intent.action.SEND\") -> #3",
                  "#2.setType(\"text/html\") -> #4",
                  "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                  "#2.putExtra(\"android.intent.extra.TEXT\", " + Q(kDefaultText) + ") -> #5",
                  "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
                  "#2.putExtra(\"android.intent.extra.SUBJECT\", \"GAME!\") -> #6",
                  "#1.startActivity(#2)",
              }));
}

TEST_F(ShareHelperAndroidTest, AResourceImageIsSharedInsteadOfTheScreen) {
    ShareHelper::ShareData data;
    data.ImageName = "render/corners_2x2";
    const fs::path path = ShareHelper::Post(&data, true);

    const engine::DecodedImage shared = Decode(path);
    const engine::DecodedImage resource = Decode(OSTRELLE_TEST_FIXTURES "/render/corners_2x2.png");
    EXPECT_EQ(shared.width, 2);
    EXPECT_EQ(shared.height, 2);
    // Compares decoded pixels, not file bytes, so the shared PNG may be encoded differently from
    // the resource.
    EXPECT_EQ(shared.rgba, resource.rgba);
    EXPECT_EQ(PutExtraLine("android.intent.extra.STREAM"),
              "#2.putExtra(\"android.intent.extra.STREAM\", #6) -> #7");
    EXPECT_TRUE(Called("new java.io.File(" + Q(path.string()) + ") -> #5"));
    EXPECT_EQ(Calls().back(), "#1.startActivity(#2)");
}

TEST_F(ShareHelperAndroidTest, TheMessageIsTheThreeLinesAndTheSubjectAsGiven) {
    struct Case {
        const char* name;
        std::string shareText, tagText, gameLink, subject;
        std::string message;
    };
    // The message is text, line break, tag, line break, link, whatever the parts hold. In the last
    // case " a ", "\"b\"" and an empty link give " a ", then "\"b\"", then an ending line break.
    const Case cases[] = {
        {"an empty tag leaves an empty middle line", "Happy game!", "", "https://x.example/a",
         "GAME!", "Happy game!\n\nhttps://x.example/a"},
        {"Japanese", "富士山を描いたよ！", "#山のカメラ", "https://x.example/ja", "ゲーム！",
         "富士山を描いたよ！\n#山のカメラ\nhttps://x.example/ja"},
        {"no separator is added or trimmed", " a ", "\"b\"", "", "", " a \n\"b\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected lines name #2, #5 and #6, so each case has to start counting from #1 again.
        NewBridge();
        ShareHelper::ShareData data;
        data.ShareText = c.shareText;
        data.TagText = c.tagText;
        data.GameLink = c.gameLink;
        data.Subject = c.subject;
        ShareHelper::Post(&data, false);
        EXPECT_EQ(PutExtraLine("android.intent.extra.TEXT"),
                  "#2.putExtra(\"android.intent.extra.TEXT\", " + Q(c.message) + ") -> #5");
        EXPECT_EQ(PutExtraLine("android.intent.extra.SUBJECT"),
                  "#2.putExtra(\"android.intent.extra.SUBJECT\", " + Q(c.subject) + ") -> #6");
    }
}

TEST_F(ShareHelperAndroidTest, TheAuthorityIsThePackageNameWithFileprovider) {
    for (const std::string package : {"org.ostrelle.camera", "jp.example.mountain.free"}) {
        SCOPED_TRACE(package);
        NewBridge();
        // Replaces the package name NewBridge set. The second package differs from that default,
        // so an authority with a fixed package name would fail here.
        bridge->Answer("getPackageName", package);
        const ShareHelper::ShareData data;
        ShareHelper::Post(&data, true);
        EXPECT_TRUE(Called("android.support.v4.content.FileProvider.getUriForFile(#4, " +
                           Q(package + ".fileprovider") + ", #5) -> #6"));
    }
}

TEST_F(ShareHelperAndroidTest, AFailingJavaCallReachesTheCallerAndKeepsThePng) {
    struct Case {
        const char* member;
        const char* javaClass;  // null: the member answers a Java null
        const char* message;
        std::string expected;
    };
    // The cases fail at different depths: while the Uri is made, at the final send, and at the
    // first use of a null activity. Fetching the null is no error in itself; the exception names
    // getApplicationContext, the first method called on it.
    const Case cases[] = {
        {"android.support.v4.content.FileProvider.getUriForFile",
         "java.lang.IllegalArgumentException", "Couldn't find meta-data for provider",
         "java.lang.IllegalArgumentException: Couldn't find meta-data for provider"},
        {"startActivity", "android.content.ActivityNotFoundException",
         "No Activity found to handle Intent",
         "android.content.ActivityNotFoundException: No Activity found to handle Intent"},
        {"org.ostrelle.engine.PlayerActivity.currentActivity", nullptr, nullptr,
         "java.lang.NullPointerException: 'getApplicationContext' used on a null object "
         "reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        NewBridge();
        if (c.javaClass)
            bridge->Throw(c.member, c.javaClass, c.message);
        else
            bridge->Answer(c.member, nullptr);
        // The clock stands still, so a picture left by the previous case would push this one to
        // the name with "-1", and the check for SharedFile below would pass on the old file.
        fs::remove(SharedFile());

        const ShareHelper::ShareData data;
        try {
            ShareHelper::Post(&data, true);
            ADD_FAILURE() << "no exception";
        } catch (const engine::JavaException& e) {
            EXPECT_EQ(e.what(), c.expected);
        }
        EXPECT_TRUE(fs::exists(SharedFile())) << "the PNG written before the failure stays";
        EXPECT_EQ(bridge->liveReferences(), 0);
        // Holds for the startActivity case as well: a call that throws does not leave the plain
        // line that a successful one does.
        EXPECT_FALSE(Called("#1.startActivity(#2)"));
    }
}

TEST_F(ShareHelperAndroidTest, AnAbsentRecordSharesNothing) {
    // A null record is not an error: the share returns an empty path without throwing.
    EXPECT_EQ(ShareHelper::Post(nullptr, true), fs::path());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(ShareHelperAndroidTest, AMissingResourceImageThrowsBeforeAnythingIsWrittenOrSent) {
    ShareHelper::ShareData data;
    data.ImageName = "render/no_such_image";
    try {
        ShareHelper::Post(&data, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "ShareHelper::Post(): no image resource \"render/no_such_image\""),
                  std::string::npos)
            << e.what();
    }
    // The image is looked up first, so a wrong name leaves no file behind and not even the
    // activity has been asked for.
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ShareHelperTest, OnTheDesktopThePngIsWrittenAndNothingIsSent) {
    // The test's premise: on another platform the expectations below would not apply.
    ASSERT_EQ(engine::Application::platform(), engine::Platform::LinuxPlayer);
    engine::LogCapture log;
    const ShareHelper::ShareData data;
    const fs::path path = ShareHelper::Post(&data, true);

    EXPECT_EQ(path, SharedFile());
    EXPECT_EQ(Files(), std::vector<std::string>{"2024-05-01-134501.png"});
    EXPECT_EQ(Decode(path).width, 720);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ShareHelper::Post(): " + path.string()});
}

// The picture is written off the calling thread: the file is said once it is there, and a
// share whose caller goes before it finishes still leaves the whole picture.
TEST_F(ShareHelperTest, TheFileIsSaidOnceWrittenAndAnUnfinishedShareStillWritesItWhole) {
    engine::LogCapture log;
    const ShareHelper::ShareData data;
    // Begin hands back the running share and the caller owns it. Finish waits for the file and
    // returns its path.
    auto posting = ShareHelper::Begin(&data, true);
    EXPECT_TRUE(log.lines().empty()) << "nothing is said before the file is written";
    const fs::path path = posting->Finish();
    EXPECT_TRUE(posting->done());
    EXPECT_EQ(path, SharedFile());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ShareHelper::Post(): " + path.string()});

    // Gives the next share a name of its own, 134502, so no counter comes into play.
    now_ += std::chrono::seconds(1);
    // Destroys the share without calling Finish. The file is looked for straight afterwards, so
    // the destructor has to wait for the write to end; the log count below shows that it reports
    // the file too.
    ShareHelper::Begin(&data, true).reset();
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"2024-05-01-134501.png", "2024-05-01-134502.png"}));
    EXPECT_EQ(Decode(DataDir() / "2024-05-01-134502.png").height, 1280);
    EXPECT_EQ(log.Count("ShareHelper::Post(): "), 2);
}

TEST_F(ShareHelperTest, SharesInOneSecondKeepEveryPictureUnderACounter) {
    ShareHelper::ShareData resource;
    resource.ImageName = "render/corners_2x2";
    // The two sources differ in width, 2 and 720 pixels, so the width tells which share a file
    // came from.
    const ShareHelper::ShareData screen;
    engine::LogCapture log;
    const fs::path first = ShareHelper::Post(&resource, true);
    const fs::path second = ShareHelper::Post(&screen, true);
    const fs::path third = ShareHelper::Post(&resource, true);

    EXPECT_EQ(first, SharedFile());
    EXPECT_EQ(second, DataDir() / "2024-05-01-134501-1.png");
    EXPECT_EQ(third, DataDir() / "2024-05-01-134501-2.png");
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"2024-05-01-134501-1.png", "2024-05-01-134501-2.png",
                                        "2024-05-01-134501.png"}));
    EXPECT_EQ(Decode(first).width, 2) << "the second share replaced the first";
    EXPECT_EQ(Decode(second).width, 720);
    EXPECT_EQ(log.Count("ShareHelper::Post(): " + second.string()), 1) << "the name used is logged";
}

TEST_F(ShareHelperTest, WritersAtOnceNeverTakeOneName) {
    // Not a real PNG: WriteNewPicture stores the bytes it is given, and this test looks at the
    // names.
    const std::vector<uint8_t> png = {1, 2, 3};
    std::vector<std::thread> writers;
    // Sized before the threads start, and each thread writes its own element, so the paths need no
    // lock. They are read after the joins.
    std::vector<fs::path> written(8);
    for (size_t i = 0; i < written.size(); ++i)
        writers.emplace_back([&, i] {
            written[i] = ShareHelper::WriteNewPicture(DataDir(), "2024-05-01-134501.png", png);
        });
    for (auto& t : writers) t.join();
    std::sort(written.begin(), written.end());
    // std::unique finds only equal neighbours, hence the sort before it. It returns the end when
    // no two writers got the same path.
    EXPECT_EQ(std::unique(written.begin(), written.end()), written.end());
    // Eight files for eight writers: none was overwritten and no temporary file stayed behind.
    EXPECT_EQ(Files().size(), written.size());
}

TEST_F(ShareHelperAndroidTest, AFailedWriteThrowsLeavesNoTornPngAndSendsNothing) {
    // An earlier share in the same second left a good picture under the name.
    ShareHelper::ShareData resource;
    resource.ImageName = "render/corners_2x2";
    ShareHelper::Post(&resource, true);
    const std::string earlier = ReadFile(SharedFile());
    // Drops the calls of the successful first share, so the empty list expected at the end speaks
    // for the failed one alone.
    bridge->ClearCalls();

    const ShareHelper::ShareData screen;  // a 720 x 1280 PNG: far more than the limit
    try {
        // Leaves room for a file as large as the earlier picture plus 16 bytes, which the screen's
        // PNG exceeds. The limit ends with the try block, before the handler and the checks run.
        testing_support::FileSizeLimit limit(earlier.size() + 16);
        ShareHelper::Post(&screen, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // The plain name is taken by the earlier share, so the failed write was for the first
        // counter.
        const fs::path next = DataDir() / "2024-05-01-134501-1.png";
        // Compares the start of the message; the system's reason follows the path and is checked
        // separately.
        EXPECT_EQ(what.rfind("ShareHelper::Post(): cannot write " + next.string(), 0), 0u) << what;
        EXPECT_NE(what.find("File too large"), std::string::npos) << what;
    }
    EXPECT_EQ(ReadFile(SharedFile()), earlier) << "the earlier picture is whole";
    EXPECT_EQ(Files(), std::vector<std::string>{"2024-05-01-134501.png"}) << "no temporary file";
    EXPECT_TRUE(Calls().empty()) << "a share whose picture failed is not sent";
}

TEST_F(ShareHelperAndroidTest, ADataFolderThatIsAFileThrowsWithTheReason) {
    // Placed beside the host's data folder, so that folder itself stays as it was.
    const fs::path notAFolder = DataDir().parent_path() / "data-file";
    std::ofstream(notAFolder) << "x";
    // From here on DataDir() returns the plain file, so Files() cannot be used in this test.
    engine::Application::SetDataDir(notAFolder);
    const ShareHelper::ShareData data;
    try {
        ShareHelper::Post(&data, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "ShareHelper::Post(): cannot create the data folder " +
                                             notAFolder.string() + " (" + notAFolder.string() +
                                             ": exists and is not a directory)");
    }
    // The file standing in the way is neither replaced nor emptied.
    EXPECT_EQ(ReadFile(notAFolder), "x");
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
