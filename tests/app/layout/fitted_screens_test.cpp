// The shipped home screen and dialogs on phones of every shape: each control lies inside the
// safe area, the design area is centred between the margins with the banner at its bottom, and
// the bars reach from it to the screen's edges.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/encryption_tips.h"
#include "app/services/ad_mob_helper.h"
#include "engine/ads/ad_network.h"
#include "engine/core/scene_manager.h"
#include "engine/host/screen_locator.h"
#include "engine/platform/application.h"
#include "engine/render/render_types.h"
#include "engine/ui/selectable.h"
#include "tests/app/layout/layout_test_support.h"

namespace fs = std::filesystem;
using engine::Rect;
using engine::SceneObject;

namespace {

struct Phone {
    const char* name;
    int w, h;
    std::optional<Rect> safeArea;
};

class FittedScreensTest : public ::testing::TestWithParam<Phone> {
protected:
    void SetUp() override {
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        const Phone& p = GetParam();
        host = layout_test::HostAt(p.w, p.h, p.safeArea);
        engine::RegisterRenderTypes();
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec/codec-key.xml",
                      host->dataDir() / "config" / "codec-key.xml");
        EncryptionTips::SetKeyFile(host->dataDir() / "config" / "codec-key.xml");
        ASSERT_TRUE(engine::SceneManager::LoadScene("Home"));
        host->Step(8);  // the banner is requested three frames after the start
    }
    void TearDown() override {
        host.reset();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
        EncryptionTips::SetKeyFile({});
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
    }

    static Rect RectOf(const std::string& path) {
        SceneObject* o = SceneObject::Find(path);
        EXPECT_NE(o, nullptr) << path;
        auto r = engine::ScreenLocator::RectOf(o);
        EXPECT_TRUE(r.has_value()) << path;
        return r.value_or(Rect());
    }
    static void ExpectInside(const Rect& inner, const Rect& outer, const std::string& what) {
        constexpr float e = 1;  // a pixel of rounding
        EXPECT_GE(inner.xMin(), outer.xMin() - e) << what;
        EXPECT_GE(inner.yMin(), outer.yMin() - e) << what;
        EXPECT_LE(inner.xMax(), outer.xMax() + e) << what;
        EXPECT_LE(inner.yMax(), outer.yMax() + e) << what;
    }
    /// Every control a user can reach now lies in the safe area.
    static void ExpectControlsInTheSafeArea() {
        int seen = 0;
        for (engine::Selectable* s : engine::Selectable::allSelectables()) {
            if (!s->isActiveAndEnabled()) continue;
            ++seen;
            auto r = engine::ScreenLocator::RectOf(s->sceneObject());
            ASSERT_TRUE(r.has_value()) << s->sceneObject()->name();
            ExpectInside(*r, engine::Screen::safeArea(), s->sceneObject()->name());
        }
        EXPECT_GT(seen, 5);
    }

    std::unique_ptr<testing_support::TestHost> host;
};

TEST_P(FittedScreensTest, TheHomeScreenFitsBetweenItsMarginsWithBarsAround) {
    const Phone& p = GetParam();
    const float w = static_cast<float>(p.w), h = static_cast<float>(p.h);
    const Rect area = RectOf("Home Canvas/SafeArea");
    // The design area keeps to the screen; an inset that reaches past the gap the aspect leaves
    // moves it by half the excess, so its edge band (no controls there) may lie under a notch.
    ExpectInside(area, Rect(0, 0, w, h), "the design area");
    EXPECT_NEAR(area.center().x, w / 2, 1) << "centred across";
    EXPECT_NEAR(area.width / area.height, 720.0f / 1280.0f, 1e-3f) << "the design's shape";
    EXPECT_TRUE(std::abs(area.width - w) < 1 || std::abs(area.height - h) < 1 ||
                p.safeArea.has_value())
        << "without insets it fills the screen one way";
    ExpectControlsInTheSafeArea();

    // The banner covers the bottom of the design area, where the ad area is.
    auto banners = engine::AdNetwork::liveBanners();
    ASSERT_EQ(banners.size(), 1u);
    const engine::PixelRect banner = engine::AdNetwork::PixelRectOf(*banners[0], p.h);
    EXPECT_NEAR(banner.x + banner.width * 0.5f, w / 2, 1);
    EXPECT_NEAR(static_cast<float>(banner.y), area.yMin(), 1.5f);
    EXPECT_NEAR(static_cast<float>(banner.width), area.width, 1.5f);

    // The bars reach from the design area to the screen's edges.
    const Rect left = RectOf("Home Canvas/LeftBar"), right = RectOf("Home Canvas/RightBar");
    const Rect top = RectOf("Home Canvas/TopBar"), bottom = RectOf("Home Canvas/BottomBar");
    EXPECT_NEAR(left.xMin(), 0, 1);
    EXPECT_NEAR(left.xMax(), area.xMin(), 1);
    EXPECT_NEAR(right.xMin(), area.xMax(), 1);
    EXPECT_NEAR(right.xMax(), w, 1);
    EXPECT_NEAR(top.yMin(), area.yMax(), 1);
    EXPECT_NEAR(top.yMax(), h, 1);
    EXPECT_NEAR(bottom.yMin(), 0, 1);
    EXPECT_NEAR(bottom.yMax(), area.yMin(), 1);
}

TEST_P(FittedScreensTest, TheDialogsAndTheLicenceKeepToTheDesignArea) {
    const Rect area = RectOf("Home Canvas/SafeArea");
    // The consent question is open on a first start.
    ExpectInside(RectOf("WindowPanel"), area, "the popup");
    ExpectControlsInTheSafeArea();

    host->PressBack();
    host->Step(3);
    ExpectInside(RectOf("Window"), area, "the quit confirmation");
    EXPECT_NEAR(RectOf("Window").center().x, area.center().x, 1);
    ExpectControlsInTheSafeArea();
    host->PressBack();
    host->Step(3);

    SceneObject* licence = SceneObject::Find("Home Canvas")->FindChild("LicenceView");
    ASSERT_NE(licence, nullptr);
    licence->SetActive(true);
    host->Step(2);
    const Rect card = RectOf("Home Canvas/LicenceView/LicenceArea/LicenceCard");
    ExpectInside(card, area, "the licence card");
    EXPECT_NEAR(card.center().x, area.center().x, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Phones, FittedScreensTest,
    ::testing::Values(Phone{"DesignSize", 720, 1280, {}},
                      Phone{"TallWithANotch", 1080, 2400, Rect(0, 0, 1080, 2100)},
                      Phone{"TallWithRoundedCornersBelow", 1080, 2400, Rect(0, 90, 1080, 2220)},
                      Phone{"Landscape", 2400, 1080, {}},
                      Phone{"LandscapeWithANotchAtTheSide", 2400, 1080, Rect(110, 0, 2290, 1080)},
                      Phone{"Small", 320, 480, {}}),
    [](const ::testing::TestParamInfo<Phone>& info) { return std::string(info.param.name); });

}  // namespace
