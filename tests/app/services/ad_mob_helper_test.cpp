/*
 * Checks how AdMobHelper turns a rectangle and the user's consent into a banner request, and how
 * AdNetwork turns a banner's place into screen pixels. The network's records and
 * AdMobHelper::BannerView are static, so the fixture clears both around each of its tests. Those
 * tests call RequestBanner and read the outcome from BannerView, the recorded requests or the live
 * banners.
 */
#include "app/services/ad_mob_helper.h"

#include <gtest/gtest.h>

#include "app/core/global_script.h"
#include "engine/ads/ad_network.h"
#include "tests/support/test_host.h"

namespace {

class AdMobHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
    }
    void TearDown() override {
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
    }
    // As a member, the host is built before SetUp and outlives TearDown.
    testing_support::TestHost host;
};

TEST_F(AdMobHelperTest, RectangleIsTruncatedTowardZero) {
    // Rounding would give 11, 321 and 51 here.
    AdMobHelper::RequestBanner(engine::Rect(10.9f, 500.2f, 320.7f, 50.99f));
    ASSERT_NE(AdMobHelper::BannerView, nullptr);
    EXPECT_EQ(AdMobHelper::BannerView->x(), 10);
    EXPECT_EQ(AdMobHelper::BannerView->y(), 500);
    EXPECT_EQ(AdMobHelper::BannerView->size().width, 320);
    EXPECT_EQ(AdMobHelper::BannerView->size().height, 50);
    EXPECT_TRUE(AdMobHelper::BannerView->isVisible());
    EXPECT_TRUE(engine::AdNetwork::initialized());
    EXPECT_EQ(engine::AdNetwork::appId(), "ca-app-pub-0000000000000000~0000000000");

    // Negative values truncate toward zero too; values no int holds are clamped, not undefined.
    AdMobHelper::RequestBanner(engine::Rect(-0.9f, -1.5f, 1e20f, std::nanf("")));
    // Flooring would give -1 and -2. The width 1e20 stops at the largest int, and NaN becomes 0.
    EXPECT_EQ(AdMobHelper::BannerView->x(), 0);
    EXPECT_EQ(AdMobHelper::BannerView->y(), -1);
    EXPECT_EQ(AdMobHelper::BannerView->size().width, std::numeric_limits<int>::max());
    EXPECT_EQ(AdMobHelper::BannerView->size().height, 0);
}

TEST_F(AdMobHelperTest, NonPersonalisedMarkerFollowsTheConsent) {
    GlobalScript* global = GlobalScript::Instance();
    // The second false shows that the marker returns after a personalised request: consent is read
    // for each request.
    for (bool personalised : {false, true, false}) {
        SCOPED_TRACE(personalised);
        global->AdsConsent.IsPersonalized = personalised;
        AdMobHelper::RequestBanner(0, 1168, 720, 112);
        const auto& request = engine::AdNetwork::requests().back().request;
        if (personalised) {
            EXPECT_TRUE(request.extras().empty());
        } else {
            ASSERT_EQ(request.extras().size(), 1u);
            EXPECT_EQ(request.extra("npa"), "1");
        }
    }
}

TEST_F(AdMobHelperTest, ANewRequestForgetsTheOldBannerWithoutDestroyingIt) {
    AdMobHelper::RequestBanner(0, 0, 320, 50);
    auto first = AdMobHelper::BannerView;
    AdMobHelper::RequestBanner(0, 60, 320, 50);
    EXPECT_NE(AdMobHelper::BannerView, first);
    EXPECT_FALSE(first->isDestroyed());
    EXPECT_EQ(engine::AdNetwork::liveBanners().size(), 2u);

    // Only an explicit Destroy takes the first banner off the live list.
    first->Destroy();
    ASSERT_EQ(engine::AdNetwork::liveBanners().size(), 1u);
    EXPECT_EQ(engine::AdNetwork::liveBanners()[0], AdMobHelper::BannerView);
}

TEST(AdNetworkPlacement, PixelRectangleScalesWithDensityFromTheBottomLeft) {
    engine::BannerView banner("unit", engine::AdSize(320, 50), 10, 500);
    // The y axis turns over: 1280 - (500 + 50) = 730.
    EXPECT_EQ(engine::AdNetwork::PixelRectOf(banner, 1280), (engine::PixelRect{10, 730, 320, 50}));
    engine::AdNetwork::SetPixelsPerDp(2);
    // Everything scales before the flip: 1280 - 2 * (500 + 50) = 180.
    EXPECT_EQ(engine::AdNetwork::PixelRectOf(banner, 1280), (engine::PixelRect{20, 180, 640, 100}));
    // The density is static, so it is put back for later tests.
    engine::AdNetwork::SetPixelsPerDp(1);
}

}  // namespace
