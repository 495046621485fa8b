// The camera screen's notices on the shipped scene: a camera that fails is named on screen
// in the user's language with the shutter disabled, until a picture comes; the saved-picture
// notice stays long enough to read, goes at a tap, and fits a small screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/core/global_script.h"
#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/share_notice.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/object_lookup.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/test_host.h"

namespace {

using engine::SceneObject;

// Open comes first in each test, since it makes the host and fills feed and shutter; the other
// helpers and the test bodies work on those.
class CameraNoticesTest : public ::testing::Test {
protected:
    // The host goes first, so it is torn down under the HOME it ran with. HOME is then put back
    // only if HomeIsAboveTheDataFolder saved a value in home_.
    void TearDown() override {
        host.reset();
        if (home_) setenv("HOME", home_->c_str(), 1);
    }

    // The source and language are set between making the host and loading the scene, so the camera
    // screen starts with both. The one step after loading comes before the lookups, and both
    // components must be found.
    void Open(const std::string& source, TextLanguage language, int width = 720,
              int height = 1280) {
        testing_support::TestHostOptions o;
        o.width = width;
        o.height = height;
        host = std::make_unique<testing_support::TestHost>(o);
        engine::CameraCapture::SetSource(source);
        GlobalScript::Instance()->Language = language;
        ASSERT_TRUE(engine::SceneManager::LoadScene("BrevanCamera"));
        host->Step();
        feed = SceneObject::Find("Feed")->GetComponent<OpenCVTest>();
        shutter = SceneObject::Find("ShotButton")->GetComponent<engine::Button>();
        ASSERT_TRUE(feed && shutter);
    }
    /// The no-camera notice's text, when it shows.
    std::optional<std::string> NoCameraText() const {
        // A missing notice object counts as not showing, as does a panel switched off by itself or
        // through a parent.
        SceneObject* notice = SceneObject::Find("CameraNotice");
        SceneObject* panel = notice ? notice->transform()->Find("Panel")->sceneObject() : nullptr;
        if (!panel || !panel->activeInHierarchy()) return std::nullopt;
        return panel->GetComponentInChildren<engine::Text>()->text();
    }
    void Press(const std::string& name) {
        ASSERT_TRUE(host->Click(name)) << name;
        host->Step(2);
    }
    /// A shot and a share; the notice of the saved picture is then up.
    ShareNotice* Share() {
        // The shutter takes nothing before the first picture, so the shot waits for it. The checks
        // here are EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 20));
        Press("ShotButton");
        Press("ShareButton");
        // The notice is looked up again on each poll, as it need not exist before the share. The
        // result is null if none was found, so callers check it.
        ShareNotice* notice = nullptr;
        EXPECT_TRUE(host->RunUntil(
            [&] {
                notice = engine::FindObjectOfType<ShareNotice>();
                return notice && notice->IsShowing();
            },
            10));
        return notice;
    }
    /// Pictures are written under HOME, so the notice names them from "~".
    void HomeIsAboveTheDataFolder() {
        // The old value is saved before it is overwritten, for TearDown. With a data folder
        // /tmp/x, HOME becomes /tmp and the folder reads as ~/x/. It needs the host from Open and
        // must run before the share.
        if (const char* h = std::getenv("HOME")) home_ = h;
        setenv("HOME", host->dataDir().parent_path().c_str(), 1);
    }

    std::unique_ptr<testing_support::TestHost> host;
    OpenCVTest* feed = nullptr;
    engine::Button* shutter = nullptr;
    std::optional<std::string> home_;
};

// One language's run: name becomes the test's suffix, so it may hold only letters, digits and
// underscores, and text must match the notice exactly, line break included.
struct NoCameraCase {
    const char* name;
    TextLanguage language;
    const char* text;
};

class NoCameraTest : public CameraNoticesTest,
                     public ::testing::WithParamInterface<NoCameraCase> {};

TEST_P(NoCameraTest, TheNoticeSaysWhyUntilAPictureComes) {
    Open("device:99", GetParam().language);
    ASSERT_TRUE(host->RunUntil([&] { return NoCameraText().has_value(); }, 20));
    EXPECT_EQ(*NoCameraText(), GetParam().text);
    EXPECT_FALSE(shutter->interactable()) << "nothing to take";

    // Recovery happens within the same scene: the source is changed first, then the capture is
    // started again so that it picks up the new one.
    engine::CameraCapture::SetSource("synthetic");
    feed->cameraCapture->Initialize();
    ASSERT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 20));
    // One more frame lets the notice and the shutter follow the feed's new state.
    host->Step();
    EXPECT_FALSE(NoCameraText().has_value());
    EXPECT_TRUE(shutter->interactable());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, NoCameraTest,
    ::testing::Values(NoCameraCase{"English", TextLanguage::English,
                                   "Camera not available\nNo camera was found or allowed."},
                      NoCameraCase{"Japanese", TextLanguage::Japanese,
                                   "カメラを使えません\nカメラがないか、未許可です。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Starting is a third state beside failed and running: the shutter is disabled as after a failure,
// but no notice shows.
TEST_F(CameraNoticesTest, TheShutterWaitsForTheFirstPicture) {
    Open("synthetic", TextLanguage::English);
    EXPECT_FALSE(shutter->interactable());
    EXPECT_FALSE(NoCameraText().has_value()) << "a camera still starting has not failed";
    ASSERT_TRUE(host->RunUntil([&] { return feed->IsInitialized(); }, 20));
    host->Step();
    EXPECT_TRUE(shutter->interactable());
}

TEST_F(CameraNoticesTest, TheSavedNoticeStaysFourSecondsAndATapPutsItAway) {
    Open("synthetic", TextLanguage::English);
    ShareNotice* notice = Share();
    ASSERT_NE(notice, nullptr);
    // 240 steps stand for four seconds at 60 steps a second; the notice must still be up after
    // them.
    host->Step(4 * 60);
    EXPECT_TRUE(notice->IsShowing());
    host->Tap({600, 200});  // anywhere on the picture
    host->Step(2);
    EXPECT_FALSE(notice->IsShowing());

    // Untouched, it goes by itself.
    Press("ShotButton");
    Press("ShareButton");
    // The second share is checked through the same notice object, so showing it again must reuse
    // it.
    ASSERT_TRUE(host->RunUntil([&] { return notice->IsShowing(); }, 10));
    // The two waits bracket the end: the notice must outlast the first limit of 240, then be gone
    // within a further 120.
    EXPECT_FALSE(host->RunUntil([&] { return !notice->IsShowing(); }, 4 * 60));
    EXPECT_TRUE(host->RunUntil([&] { return !notice->IsShowing(); }, 2 * 60));
}

TEST_F(CameraNoticesTest, TheSavedNoticeNamesTheFolderFromHomeAndFitsASmallScreen) {
    Open("synthetic", TextLanguage::Japanese, 320, 480);
    // Comes after Open, which makes the data folder, and before Share, which writes the picture
    // and words the notice.
    HomeIsAboveTheDataFolder();
    ShareNotice* notice = Share();
    ASSERT_NE(notice, nullptr);
    const std::string said = notice->label->text();
    const std::string folder = "~/" + host->dataDir().filename().string() + "/";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this message and folder; the file name after it is left open.
    EXPECT_EQ(said.rfind("画像を保存しました\n" + folder, 0), 0u) << said;
    EXPECT_LE(notice->label->preferredWidth(), notice->label->rectTransform()->rect().width);
}

}  // namespace
