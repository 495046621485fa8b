// The camera screen's controller on the shipped scene with the synthetic camera: where the
// mountain stands and what the label says, the km button's steps, the two modes, the way
// home, the share of the painted picture, and a camera that fails after its first pictures.
#include "app/screens/camera/brevan_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/core/global_script.h"
#include "app/scenes/scene_control.h"
#include "app/screens/camera/camera_controller.h"
#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/paint_test.h"
#include "app/screens/camera/share_notice.h"
#include "app/services/ad_area.h"
#include "app/services/ad_mob_helper.h"
#include "app/ui/dialogs/popup_ui.h"
#include "engine/ads/ad_network.h"
#include "engine/capture/camera_capture.h"
#include "engine/capture/frame_source.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/texture2d.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/support/recording_java_bridge.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

// Null when the object or the component is missing, so callers check the result before using it.
template <class T>
T* Find(const std::string& name) {
    SceneObject* o = SceneObject::Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

// Compares all four channels, alpha included, with a tolerance of one millionth for rounding.
bool SameColor(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f &&
           std::abs(a.b - b.b) < 1e-6f && std::abs(a.a - b.a) < 1e-6f;
}

// Asks for texts on inactive objects as well, so hidden panels are read too. A null root gives an
// empty list, which then fails the caller's search instead of crashing.
std::vector<std::string> TextsUnder(SceneObject* root) {
    std::vector<std::string> out;
    if (!root) return out;
    for (auto* t : root->GetComponentsInChildren<engine::Text>(true)) out.push_back(t->text());
    return out;
}

// The error code keeps a folder that cannot be opened from throwing; the result is then an empty
// list, which tests read as no picture written.
std::vector<fs::path> Pictures(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".png") out.push_back(e.path());
    return out;
}

// The host is made in Open(), not in the constructor, because the saved distance, the mode, the
// language and the picture source differ from test to test and must be in place before the scene
// starts.
class BrevanCameraTest : public ::testing::Test {
protected:
    // The host goes first, taking the scene's objects with it. The banner pointer and the ad
    // records are static and would otherwise carry over into the next test. The capture settings
    // are reset when a test supplied its own sources, so that its factory is not used by later
    // ones.
    void TearDown() override {
        host.reset();
        AdMobHelper::BannerView = nullptr;
        engine::AdNetwork::ClearRecords();
        if (sources_) engine::CameraCapture::ResetSettings();
    }

    /// The camera scene on a fresh host with these settings, started (one frame run).
    void Open(float mtDistance, bool isNear, TextLanguage language = TextLanguage::English,
              const std::string& source = "synthetic") {
        host = std::make_unique<testing_support::TestHost>();
        engine::CameraCapture::SetSource(source);
        // Copied rather than moved, so the factory is still there for another Open() and for the
        // check in TearDown().
        if (sources_) engine::CameraCapture::SetSourceFactory(sources_);
        GlobalScript* global = GlobalScript::Instance();
        // Written before the scene is loaded, because the controller reads the saved distance when
        // it starts.
        global->LocalSaveData.Options.MtDistance = mtDistance;
        global->LocalSaveData.Options.IsNear = isNear;
        global->Language = language;
        ASSERT_TRUE(engine::SceneManager::LoadScene("BrevanCamera"));
        // The first frame runs the controller's start, which places the mountain and writes the
        // label.
        host->Step();
        Bind();
    }
    // Must be called again whenever the scene has been loaded anew: the old pointers belong to
    // objects that went with the old scene.
    void Bind() {
        controller = Find<BrevanCamera>("BrevanCamera");
        ASSERT_NE(controller, nullptr);
        feed = controller->openCVTest.Get();
        ASSERT_NE(feed, nullptr);
    }
    /// A tap on the control of that name: down in the next frame, up (the click) in the one after.
    void Press(const std::string& name) {
        ASSERT_TRUE(host->Click(name)) << name;
        host->Step(2);
    }
    // The feed is not ready in the frame after Open(); false means it did not start within 20
    // frames.
    bool RunToFeed() {
        return host->RunUntil([&] { return feed->IsInitialized(); }, 20);
    }
    // Distance in scene units, 1000 to a kilometre: a saved 2.7 is read here as 2700.
    float Z() const { return controller->brevanPosition->localPosition().z; }
    std::string Label() const { return controller->kmText->text(); }
    // Checks the two panels, the view control and the brush together. With InPaintMode() testing
    // the opposite of each, a half-made switch fails both.
    bool InCameraMode() const {
        return controller->cameraUI->activeSelf() && !controller->paintUI->activeSelf() &&
               controller->cameraController->enabled() && !controller->paintTest->IsPainting;
    }
    bool InPaintMode() const {
        return !controller->cameraUI->activeSelf() && controller->paintUI->activeSelf() &&
               !controller->cameraController->enabled() && controller->paintTest->IsPainting;
    }
    // Waits for the feed first, since a shot before it runs is ignored. A failed ASSERT leaves
    // this helper only, not the test.
    void Shot() {
        ASSERT_TRUE(RunToFeed());
        Press("ShotButton");
        ASSERT_TRUE(InPaintMode());
    }
    // The strip is hidden outside a share, so the search includes inactive objects. Null once the
    // AdArea component is gone.
    SceneObject* AdAreaObject() const {
        auto* a = GlobalScript::Instance()->AreaCanvas()->GetComponentInChildren<AdArea>(true);
        return a ? a->sceneObject() : nullptr;
    }

    /// The camera's pictures come from `factory` in the scenes opened from now on.
    void MakeSources(engine::FrameSourceFactory factory) { sources_ = std::move(factory); }

    // Null until Open() is called.
    std::unique_ptr<testing_support::TestHost> host;
    // Owned by the loaded scene, like feed below; both dangle after a scene change until Bind()
    // runs again.
    BrevanCamera* controller = nullptr;
    OpenCVTest* feed = nullptr;

private:
    // Empty unless a test called MakeSources(); Open() and TearDown() take that as the sign that
    // there is nothing to install or reset.
    engine::FrameSourceFactory sources_;
};

/// A stand-in camera that gives red pictures until `fail` is raised, then breaks down.
struct FailingSource : engine::FrameSource {
    // The flag is shared with the test, which raises it after the source has been handed over to
    // the capture code. It is atomic so that this may happen while another thread is reading.
    explicit FailingSource(std::shared_ptr<std::atomic<bool>> fail) : fail(std::move(fail)) {}
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    engine::ReadStatus Read(cv::Mat& picture, std::string& why) override {
        // Looked at once at the start of a read, so a read already past this point still delivers
        // its picture and the failure comes with the next one.
        if (fail->load()) {
            why = "the camera was unplugged";
            return engine::ReadStatus::Broken;
        }
        // Paces the source at no more than about 200 pictures a second instead of letting the
        // reader spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // OpenCV takes rows first, so this is a picture 64 wide and 48 high with three bytes to a
        // pixel.
        picture.create(48, 64, CV_8UC3);
        picture.setTo(cv::Scalar(0, 0, 255));  // BGR
        return engine::ReadStatus::Frame;
    }
    std::string description() const override { return "a camera that fails"; }
    std::shared_ptr<std::atomic<bool>> fail;
};

// A saved distance in kilometres with the scene position and label it must lead to. The name
// becomes part of the test's name, so it holds only letters, digits and underscores.
struct PlacementCase {
    const char* name;
    float mtDistance;
    TextLanguage language;
    float z;
    const char* label;
};

class BrevanCameraPlacementTest : public BrevanCameraTest,
                                  public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(BrevanCameraPlacementTest, StartPutsTheMountainAtTheSavedDistance) {
    Open(GetParam().mtDistance, true, GetParam().language);
    EXPECT_FLOAT_EQ(Z(), GetParam().z);
    EXPECT_EQ(Label(), GetParam().label);
    // The mountain stands straight ahead; the saved distance moves it along z alone.
    EXPECT_FLOAT_EQ(controller->brevanPosition->localPosition().x, 0);
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_TRUE(InCameraMode());
    EXPECT_TRUE(controller->paintTest->IsPaintLight);
    EXPECT_TRUE(SameColor(controller->lightButton->color, BrevanCamera::SelectedButtonColor));
    EXPECT_TRUE(SameColor(controller->darkButton->color, BrevanCamera::UnselectedButtonColor));
}

// Position and label are worked out separately: 2.7 km stands at 2700 while its label is cut to 2.
// Anything below one kilometre, and a value that is not a number, becomes 1000 and "1 km". For
// 1e30 the position is 1e33, which a float still holds, but the label stops at 2147483647, the
// largest 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Distances, BrevanCameraPlacementTest,
    ::testing::Values(
        PlacementCase{"half_a_km_is_raised_to_one", 0.5f, TextLanguage::English, 1000, "1 km"},
        PlacementCase{"fractions_are_cut_in_the_label", 2.7f, TextLanguage::English, 2700, "2 km"},
        PlacementCase{"japanese_label", 2.7f, TextLanguage::Japanese, 2700, "2km"},
        PlacementCase{"far", 100, TextLanguage::English, 100000, "100 km"},
        PlacementCase{"zero", 0, TextLanguage::English, 1000, "1 km"},
        PlacementCase{"negative", -3, TextLanguage::English, 1000, "1 km"},
        PlacementCase{"not_a_number", std::nanf(""), TextLanguage::English, 1000, "1 km"},
        // Past what the label's whole number holds: the largest it holds, never a wrap.
        PlacementCase{"infinite", std::numeric_limits<float>::infinity(), TextLanguage::English,
                      std::numeric_limits<float>::infinity(), "2147483647 km"},
        PlacementCase{"huge", 1e30f, TextLanguage::English, 1e33f, "2147483647 km"}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

struct KmCase {
    const char* name;
    bool isNear;
    // Put straight on the anchor, in scene units, so that a case can start from values such as
    // 4500.
    float startZ;
    std::vector<float> after;  // z after each press
};

class BrevanCameraKmTest : public BrevanCameraTest, public ::testing::WithParamInterface<KmCase> {};

TEST_P(BrevanCameraKmTest, EachPressStepsAndWrapsToOneKilometre) {
    // The saved 5 km only gets the scene started; the position is overwritten two lines down.
    Open(5, GetParam().isNear);
    auto* anchor = controller->brevanPosition.Get();
    // The height is away from zero so that a step which rebuilt the whole position, and not just
    // z, would be noticed.
    anchor->SetLocalPosition({0, -1.5f, GetParam().startZ});
    for (size_t i = 0; i < GetParam().after.size(); ++i) {
        SCOPED_TRACE(i);
        // Called directly rather than through a tap, so each step is checked with no frame in
        // between.
        controller->OnKmButton();
        EXPECT_FLOAT_EQ(Z(), GetParam().after[i]);
        EXPECT_FLOAT_EQ(anchor->localPosition().y, -1.5f) << "x and y stay as they are";
        // Whole-number division cuts the label as the controller does: 11000 gives "11 km".
        EXPECT_EQ(Label(), std::to_string(static_cast<int>(GetParam().after[i]) / 1000) + " km");
    }
}

// Near mode steps by 1000 up to 5000: from 4000 to 5000, then 6000 would be over, so 1000. From
// 4500 the next would be 5500, which also wraps. Far mode steps by 10000 up to 100000. After the
// wrap it counts from 1000, so it passes 91000 and wraps again, since 101000 is over; it does not
// return to the round tens.
INSTANTIATE_TEST_SUITE_P(
    Steps, BrevanCameraKmTest,
    ::testing::Values(KmCase{"near_up_to_the_limit_then_one", true, 4000, {5000, 1000, 2000}},
                      KmCase{"near_over_the_limit_is_one", true, 4500, {1000}},
                      KmCase{"far_round_trip",
                             false,
                             50000,
                             {60000, 70000, 80000, 90000, 100000, 1000, 11000, 21000, 31000, 41000,
                              51000, 61000, 71000, 81000, 91000, 1000}}),
    [](const ::testing::TestParamInfo<KmCase>& info) { return std::string(info.param.name); });

TEST_F(BrevanCameraTest, TheKmButtonReadsTheModeAtThePressAndIsNotSaved) {
    Open(3, true);
    Press("KmButton");
    EXPECT_FLOAT_EQ(Z(), 4000);
    // Changed while the scene is open: the next press must step by 10 km, from 4000 to 14000,
    // without a reload.
    GlobalScript::Instance()->LocalSaveData.Options.IsNear = false;
    Press("KmButton");
    EXPECT_FLOAT_EQ(Z(), 14000);
    EXPECT_EQ(Label(), "14 km");
    // The presses moved the mountain but must leave the saved distance at 3.
    EXPECT_FLOAT_EQ(GlobalScript::Instance()->LocalSaveData.Options.MtDistance, 3);
}

TEST_F(BrevanCameraTest, AShotBeforeTheFeedStartsIsIgnored) {
    Open(5, true);
    // Open() runs a single frame, after which the feed is not ready; the test depends on that, so
    // it is checked first.
    ASSERT_FALSE(feed->IsInitialized());
    controller->OnShotButton();
    EXPECT_TRUE(InCameraMode());
    // A return with no shot taken must leave camera mode as it was.
    controller->OnReturnClickInPaint();
    EXPECT_TRUE(InCameraMode());
    // Once the feed runs, the same press works.
    ASSERT_TRUE(RunToFeed());
    controller->OnShotButton();
    EXPECT_TRUE(InPaintMode());
}

TEST_F(BrevanCameraTest, AShotFreezesThePictureAndTheViewUntilTheReturn) {
    Open(5, true);
    Shot();
    EXPECT_FALSE(feed->IsPlaying());
    EXPECT_TRUE(controller->paintTest->IsPaintLight);
    auto* arCamera = controller->cameraController->transform();
    // A copy of the rotation at the time of the shot, to compare with after the phone has turned.
    const engine::Quaternion frozen = arCamera->localRotation();
    // Turns the phone while the picture is frozen. The same attitude is still set after the
    // return, which is why the view is then expected to differ from the frozen one without another
    // turn.
    host->SetAttitude(engine::Quaternion(0.696364f, 0.122788f, 0.122788f, 0.696364f));
    host->Step(3);
    EXPECT_EQ(arCamera->localRotation(), frozen) << "the view does not follow the phone";

    Press("DarkButton");
    EXPECT_FALSE(controller->paintTest->IsPaintLight);
    EXPECT_TRUE(SameColor(controller->lightButton->color, BrevanCamera::UnselectedButtonColor));
    EXPECT_TRUE(SameColor(controller->darkButton->color, BrevanCamera::SelectedButtonColor));

    Press("ReturnPaintButton");
    EXPECT_TRUE(InCameraMode());
    EXPECT_TRUE(feed->IsPlaying());
    EXPECT_FALSE(controller->paintTest->IsPaintLight) << "the brush stays until the next shot";
    EXPECT_TRUE(SameColor(controller->darkButton->color, BrevanCamera::SelectedButtonColor));
    host->Step(2);
    EXPECT_NE(arCamera->localRotation(), frozen) << "the view follows the phone again";

    // The next shot starts with the light brush again.
    Press("ShotButton");
    EXPECT_TRUE(controller->paintTest->IsPaintLight);
    EXPECT_TRUE(SameColor(controller->lightButton->color, BrevanCamera::SelectedButtonColor));
}

TEST_F(BrevanCameraTest, ACameraThatFailsAfterItsPicturesStillTakesTheShotAndComesBack) {
    auto fail = std::make_shared<std::atomic<bool>>(false);
    // Ignores the source name and the request and hands out a source sharing this test's flag, so
    // raising it breaks any source the factory made.
    MakeSources([fail](const std::string&, const engine::CaptureRequest&) {
        return std::make_unique<FailingSource>(fail);
    });
    Open(5, true, TextLanguage::English, "device:0");
    ASSERT_TRUE(RunToFeed());
    ASSERT_TRUE(host->RunUntil([&] { return feed->texture != nullptr; }, 20));
    // A texture may exist before a camera picture has been copied into it, so a few more frames
    // pass before the colour is checked.
    host->Step(3);
    // Row 0 of a texture is the bottom one, so the top left pixel is in the last row. The limits
    // leave room for small colour changes on the way from the camera to the texture.
    auto redAtTopLeft = [&] {
        const engine::Texture2D& t = *feed->texture;
        const engine::Color32 c(t.GetPixel(0, t.height() - 1));
        return c.r > 235 && c.g < 20 && c.b < 20;
    };
    ASSERT_TRUE(redAtTopLeft()) << "the feed shows the camera's pictures";
    SceneObject* panel =
        SceneObject::Find("CameraNotice")->transform()->Find("Panel")->sceneObject();
    ASSERT_FALSE(panel->activeInHierarchy());

    fail->store(true);
    // The failure comes from the source's next read rather than from the frame loop, hence the
    // generous limit of 200 frames.
    ASSERT_TRUE(host->RunUntil([&] { return feed->feedError().has_value(); }, 200));
    // One more frame lets the notice pick up the error that the feed now reports.
    host->Step();
    EXPECT_TRUE(panel->activeInHierarchy()) << "the failure is named on screen";
    EXPECT_EQ(panel->GetComponentInChildren<engine::Text>()->text(),
              "Camera not available\nThe camera's picture could not be read.");
    // Losing the camera must not undo the feed's initialised state, since a shot is ignored
    // without it.
    ASSERT_TRUE(feed->IsInitialized()) << "the last picture is still there to take";

    Press("ShotButton");
    EXPECT_TRUE(InPaintMode());
    EXPECT_FALSE(feed->IsPlaying());
    host->Step(3);
    EXPECT_TRUE(redAtTopLeft()) << "the last picture stays frozen";

    Press("ReturnPaintButton");
    EXPECT_TRUE(InCameraMode());
    // Going back tries to play a feed whose camera is gone; these frames would show a late
    // failure, a cleared picture or an exception.
    host->Step(5);
    EXPECT_TRUE(InCameraMode());
    EXPECT_TRUE(redAtTopLeft());
    EXPECT_TRUE(panel->activeInHierarchy()) << "still no camera";
    EXPECT_EQ(host->world().exceptionCount(), 0);
}

TEST_F(BrevanCameraTest, PaintModeKeepsThePicturePausedWhateverPlaysIt) {
    Open(5, true);
    Shot();
    // Starts the feed behind the controller's back. One frame later it must be paused again, so
    // paint mode has to hold the pause and not just set it once at the shot.
    feed->OnPlay();
    ASSERT_TRUE(feed->IsPlaying());
    host->Step();
    EXPECT_FALSE(feed->IsPlaying());
}

TEST_F(BrevanCameraTest, ReturnRestoresTheSleepSettingAndGoesHome) {
    Open(5, true);
    Press("ReturnButton");
    // Checked before the scene change has finished: the setting is global and would stay at
    // NeverSleep on the next screen if leaving did not restore it.
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
    ASSERT_TRUE(
        host->RunUntil([] { return engine::SceneManager::GetActiveScene().name() == "Home"; }));
}

TEST_F(BrevanCameraTest, ComingBackStartsAgainFromTheSavedDistance) {
    Open(2, true);
    // Moves the mountain from 2000 to 3000 without saving, so that the reload can be told apart
    // from a screen that kept its position.
    controller->OnKmButton();
    ASSERT_FLOAT_EQ(Z(), 3000);
    SceneControl::Instance()->SwapScene("Home");
    ASSERT_TRUE(host->RunUntil([] { return !SceneControl::Instance()->IsLoading(); }));
    SceneControl::Instance()->SwapScene("BrevanCamera");
    ASSERT_TRUE(host->RunUntil([] { return !SceneControl::Instance()->IsLoading(); }));
    host->Step();
    // The scene was unloaded and loaded again, so the pointers taken in Open() are no longer good.
    Bind();
    EXPECT_FLOAT_EQ(Z(), 2000);
    EXPECT_EQ(Label(), "2 km");
}

TEST_F(BrevanCameraTest, ShareShowsTheDistanceInTheAdStripThenPutsTheScreenBack) {
    Open(5, true);
    // The banner arrives some frames after the scene starts; the test needs it there to see it
    // hidden and shown again.
    ASSERT_TRUE(host->RunUntil([] { return AdMobHelper::BannerView != nullptr; }));
    Shot();
    ASSERT_NE(AdAreaObject(), nullptr);
    EXPECT_FALSE(AdAreaObject()->activeSelf()) << "the strip is hidden until a share dresses it";

    // Press() runs two frames and the click falls in the second, so the checks below see the
    // screen while it is dressed for the picture.
    Press("ShareButton");
    // Dressed for the picture: no paint controls, the distance where the banner was.
    EXPECT_FALSE(controller->paintUI->activeSelf());
    EXPECT_TRUE(AdAreaObject()->activeSelf());
    // This object is on while the picture is taken and off again once the screen is back.
    EXPECT_TRUE(controller->dontTouch->activeSelf());
    EXPECT_FALSE(AdMobHelper::BannerView->isVisible());
    const auto strip = TextsUnder(AdAreaObject());
    EXPECT_NE(std::find(strip.begin(), strip.end(), "5 km"), strip.end());

    ASSERT_TRUE(host->RunUntil([&] { return controller->cameraUI->activeSelf(); }, 10));
    EXPECT_TRUE(InCameraMode());
    EXPECT_FALSE(AdAreaObject()->activeSelf());
    EXPECT_FALSE(controller->dontTouch->activeSelf());
    EXPECT_TRUE(AdMobHelper::BannerView->isVisible());
    // The picture is written off the main thread; the notice comes once it is there.
    auto* notice = engine::FindObjectOfType<ShareNotice>();
    ASSERT_NE(notice, nullptr);
    // Sampled in the very frame the notice is first seen. Looking at the folder after the wait
    // could hide a notice that came before the file.
    bool saidBeforeWritten = false;
    EXPECT_TRUE(host->RunUntil(
        [&] {
            if (!notice->IsShowing()) return false;
            saidBeforeWritten = Pictures(engine::Application::dataDir()).empty();
            return true;
        },
        60))
        << "a desktop user is told where the picture went";
    EXPECT_FALSE(saidBeforeWritten);
    const auto pictures = Pictures(engine::Application::dataDir());
    // One share must leave exactly one picture, and its file name is the one the notice is
    // expected to show.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_GT(fs::file_size(pictures[0]), 0u);
    const auto said = notice->label->text();
    EXPECT_NE(said.find("Picture saved"), std::string::npos) << said;
    EXPECT_NE(said.find(pictures[0].filename().string()), std::string::npos) << said;
}

TEST_F(BrevanCameraTest, AFailedShareShowsTheErrorAndStillPutsTheScreenBack) {
    Open(5, true);
    ASSERT_TRUE(host->RunUntil([] { return AdMobHelper::BannerView != nullptr; }));
    Shot();
    // A data folder that cannot be: a file stands where it should be.
    const fs::path blocked = host->dataDir() / "blocked";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // share tries to make a folder beneath it.
    std::ofstream(blocked) << "a file";
    // Set after the scene is running, so that only the share meets the blocked folder.
    engine::Application::SetDataDir(blocked / "data");

    engine::LogCapture log;
    // Clicks without stepping the frames itself; the wait below runs them, until the camera
    // controls are back.
    ASSERT_TRUE(host->Click("ShareButton"));
    ASSERT_TRUE(host->RunUntil([&] { return controller->cameraUI->activeSelf(); }, 10));
    EXPECT_TRUE(InCameraMode());
    EXPECT_FALSE(AdAreaObject()->activeSelf());
    EXPECT_FALSE(controller->dontTouch->activeSelf());
    EXPECT_TRUE(AdMobHelper::BannerView->isVisible());
    PopupUI* popup = GlobalScript::Instance()->Popup.Get();
    ASSERT_NE(popup, nullptr);
    // The popup may come a few frames after the screen has been put back, so it gets its own wait.
    ASSERT_TRUE(host->RunUntil([&] { return popup->IsShow(); }, 10));
    const auto shown = TextsUnder(popup->sceneObject());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Error"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Share failed."), shown.end());
    EXPECT_FALSE(engine::FindObjectOfType<ShareNotice>()->IsShowing());
    // One line says what failed and why, naming the folder.
    const std::string folder = (blocked / "data").string();
    EXPECT_EQ(log.Count("warning: BrevanCamera: the share failed: ShareHelper::Post(): cannot "
                        "create the data folder " +
                        folder + " (" + blocked.string() + ": exists and is not a directory)"),
              1);
    // Together with the exact match above, this shows that the failure is reported once and not
    // repeated in other words by another line.
    EXPECT_EQ(log.Count("share failed"), 1);
}

// A finger that comes down on a control is the control's until it lifts: moving onto the
// picture paints nothing; the next finger down on the picture paints.
TEST_F(BrevanCameraTest, ADragFromAControlOntoThePicturePaintsNothingUntilItLifts) {
    Open(5, true);
    Shot();
    // The brush hangs under the paint camera; a missing camera gives null here and fails the next
    // check instead of crashing.
    engine::SceneObject* brush = controller->paintTest->cameraObject
                                     ? controller->paintTest->cameraObject->FindChild("Brush")
                                     : nullptr;
    ASSERT_NE(brush, nullptr);
    // The touch must land on the control itself, so its place is taken from the laid-out scene
    // rather than written in as numbers.
    const auto control = testing_support::ScreenCentreOf(SceneObject::Find("LightButton"));
    ASSERT_TRUE(control.has_value());
    const engine::Vector2 picture(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f);
    engine::Input::QueueTouch(0, engine::TouchPhase::Began, *control);
    host->Step();
    EXPECT_FALSE(brush->activeSelf());
    // Moves a quarter of the way at a time: 0.25, 0.5, 0.75, then 1, which is the middle of the
    // picture. The brush must stay off even there, because the finger came down on the button.
    for (int i = 1; i <= 4; ++i) {
        engine::Input::QueueTouch(0, engine::TouchPhase::Moved,
                                  *control + (picture - *control) * (i / 4.0f));
        host->Step();
        EXPECT_FALSE(brush->activeSelf()) << "step " << i << " of the drag";
    }
    engine::Input::QueueTouch(0, engine::TouchPhase::Ended, picture);
    host->Step();
    EXPECT_FALSE(brush->activeSelf());
    // The same spot where the first finger lifted, but a new touch that begins there, so the
    // difference can only come from where a touch starts.
    engine::Input::QueueTouch(1, engine::TouchPhase::Began, picture);
    host->Step();
    EXPECT_TRUE(brush->activeSelf()) << "a finger that starts on the picture paints";
}

TEST_F(BrevanCameraTest, WithoutAnAdStripTheShareDoesNothing) {
    Open(5, true);
    Shot();
    // Removes the AdArea component, not the object that carries it; the share then has no strip to
    // dress and must leave the screen in paint mode.
    engine::DestroyImmediate(
        GlobalScript::Instance()->AreaCanvas()->GetComponentInChildren<AdArea>(true));
    ASSERT_TRUE(host->Click("ShareButton"));
    // Enough frames for a share that had wrongly started to change the mode.
    host->Step(5);
    EXPECT_TRUE(InPaintMode());
    EXPECT_TRUE(Pictures(engine::Application::dataDir()).empty());
}

struct ShareTextCase {
    const char* name;
    TextLanguage language;
    // The opening line of the shared text; the test adds the part common to both languages.
    const char* text;
};

class BrevanCameraShareTextTest : public BrevanCameraTest,
                                  public ::testing::WithParamInterface<ShareTextCase> {};

TEST_P(BrevanCameraShareTextTest, TheShareSaysWhatTheLanguageSays) {
    Open(5, true, GetParam().language);
    Shot();
    // Made after the shot, so that the scene starts and runs as on the desktop and the share is
    // the part that meets the bridge. While it stands, the share is expected to go through
    // Android's own sheet.
    testing_support::RecordingJavaBridge bridge;
    // The recorder knows no Android constants, so the ones the share asks for are given here; the
    // checks below look for these same strings in the recorded calls.
    bridge.Answer("android.content.Intent.ACTION_SEND", "android.intent.action.SEND");
    bridge.Answer("android.content.Intent.EXTRA_STREAM", "android.intent.extra.STREAM");
    bridge.Answer("android.content.Intent.EXTRA_TEXT", "android.intent.extra.TEXT");
    bridge.Answer("android.content.Intent.EXTRA_SUBJECT", "android.intent.extra.SUBJECT");
    bridge.Answer("getPackageName", "org.ostrelle.camera");
    ASSERT_TRUE(host->Click("ShareButton"));
    ASSERT_TRUE(host->RunUntil([&] { return controller->cameraUI->activeSelf(); }, 10));
    // Bound by reference, so the polls below look at the list as it grows.
    const auto& calls = bridge.calls();
    // The share sheet comes once the picture is written.
    host->RunUntil(
        [&] {
            return std::any_of(calls.begin(), calls.end(), [](const std::string& l) {
                return l.find(".startActivity(") != l.npos;
            });
        },
        60);
    // Rendered by the recorder's own function, so that line breaks and Japanese characters are
    // written the same way as in the recorded call.
    const std::string text = testing_support::RecordingJavaBridge::Show(
        engine::JavaValue(std::string(GetParam().text) +
                          "\n\nhttps://play.google.com/store/apps/details?id=jp.Vorlent.Skelvane"));
    auto has = [&](const std::string& piece) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& l) { return l.find(piece) != l.npos; });
    };
    // Searches for pieces of the recorded lines, so the test fixes what is sent but not the order
    // of the calls.
    EXPECT_TRUE(has("putExtra(\"android.intent.extra.TEXT\", " + text + ")"));
    EXPECT_TRUE(has("putExtra(\"android.intent.extra.SUBJECT\", \"Ostrelle\")"));
    EXPECT_TRUE(has("setType(\"image/png\")"));
    EXPECT_TRUE(has(".startActivity("));
    EXPECT_FALSE(engine::FindObjectOfType<ShareNotice>()->IsShowing())
        << "the phone's share sheet says it; no notice";
}

INSTANTIATE_TEST_SUITE_P(Languages, BrevanCameraShareTextTest,
                         ::testing::Values(ShareTextCase{"english", TextLanguage::English,
                                                         "Shooting with the #Ostrelle"},
                                           ShareTextCase{"japanese", TextLanguage::Japanese,
                                                         "#Ostrelle で撮影してみた。"}),
                         [](const ::testing::TestParamInfo<ShareTextCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
