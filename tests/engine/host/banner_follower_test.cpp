/*
 * Requests banners over an ad area built from the app's own canvas template, changes the screen
 * size and checks where the banners end up. A banner is shown first, then Notice lets the follower
 * see which element it lies on, and after the resize Follow moves it to that element's new place.
 * A host step has to come between the resize and Follow when the layout is meant to change. The ad
 * network's records and pixel scale are shared by the whole process, so the fixture clears and
 * restores them.
 */
#include "engine/host/banner_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/services/safe_area_helper.h"
#include "engine/ads/ad_network.h"
#include "engine/core/instantiate.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_screen_locator.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

class BannerFollowerTest : public ::testing::Test {
protected:
    BannerFollowerTest() {
        AdNetwork::ClearRecords();
        AdNetwork::SetPixelsPerDp(1.5f);  // the units differ from pixels, as on a phone
        SceneObject* prototype = Resources::LoadTemplate("UI/Area Canvas");
        EXPECT_NE(prototype, nullptr);
        // A missing template leaves area null rather than crashing here; each test asserts on it
        // before use.
        area = prototype ? Instantiate(prototype) : nullptr;
    }
    ~BannerFollowerTest() override {
        AdNetwork::ClearRecords();
        // Back to one pixel per unit, so later tests in the process don't inherit the 1.5.
        AdNetwork::SetPixelsPerDp(1);
    }

    /// The ad area's rectangle converted as the app converts it for a banner request.
    Rect AppRect() {
        return SafeAreaHelper::RectTransformToScreen(
            area->GetComponent<Canvas>(), area->FindChildComponent<RectTransform>("AdArea"),
            AdNetwork::pixelsPerDp());
    }
    // Shows a banner at a rectangle in the ad network's units. Banners take whole units, so
    // fractions are cut off: a width of 360.7 becomes 360.
    std::shared_ptr<BannerView> RequestAt(const Rect& r) {
        auto banner =
            BannerView::Create("unit", AdSize(int(r.width), int(r.height)), int(r.x), int(r.y));
        banner->Show();
        return banner;
    }
    // Cuts fractions the same way as RequestAt, so the comparison can be exact.
    static void ExpectAt(const BannerView& banner, const Rect& r) {
        EXPECT_EQ(banner.x(), int(r.x));
        EXPECT_EQ(banner.y(), int(r.y));
        EXPECT_EQ(banner.size().width, int(r.width));
        EXPECT_EQ(banner.size().height, int(r.height));
    }

    testing_support::TestHost host;
    SceneObject* area = nullptr;
    BannerFollower follower;
};

TEST_F(BannerFollowerTest, ABannerOnTheAdAreaMovesWithItWhenTheScreenChanges) {
    ASSERT_NE(area, nullptr);
    host.Step();
    auto banner = RequestAt(AppRect());
    follower.Notice();

    // One size of exactly 9 : 16, one much wider for its height, then another 9 : 16, so the
    // banner has to follow several changes in a row from one Notice.
    for (auto [w, h] : {std::pair{540, 960}, std::pair{900, 1100}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // As the desktop host does after a resize: the fitters fit again, then banners follow.
        Screen::SetSize(w, h);
        Screen::SetSafeArea({});
        Screen::RequestRefit();
        // Runs the refit asked for above; Follow and AppRect then both see the new layout.
        host.Step();
        follower.Follow();
        ExpectAt(*banner, AppRect());
        // The placeholder covers the element's pixels, to the rounding of the units.
        const PixelRect px = AdNetwork::PixelRectOf(*banner, h);
        auto* adArea = area->FindChildComponent<RectTransform>("AdArea");
        ASSERT_NE(adArea, nullptr);
        const Rect element = *UiScreenRectOf(adArea->sceneObject());
        // One unit is 1.5 pixels, so cutting off a fraction of a unit can shift an edge by more
        // than one pixel.
        EXPECT_NEAR(px.x, element.x, 2);
        EXPECT_NEAR(px.y, element.y, 2);
        EXPECT_NEAR(px.width, element.width, 2);
        EXPECT_NEAR(px.height, element.height, 2);
        // The ad area is the bottom of the fitted 720 x 1280 area: centred, 9 : 16 at most.
        EXPECT_NEAR(element.x + element.width * 0.5f, w * 0.5f, 1);
        EXPECT_NEAR(element.y, 0, 1);
        // At 900 x 1100 the height limits the fit: min(1.25, 0.859) * 720 is about 619 pixels. At
        // 540 x 960 both ratios are 0.75, giving the full 540.
        EXPECT_NEAR(element.width, std::min(w / 720.0f, h / 1280.0f) * 720, 1);
    }
}

TEST_F(BannerFollowerTest, ABannerOverNoElementStaysWhereItWasPut) {
    ASSERT_NE(area, nullptr);
    host.Step();
    auto banner = RequestAt(Rect(7, 9, 40, 20));
    follower.Notice();
    Screen::SetSize(540, 960);
    follower.Follow();
    ExpectAt(*banner, Rect(7, 9, 40, 20));
}

// Covers both losses: the first banner goes after it was noticed, then the second banner's element
// does.
TEST_F(BannerFollowerTest, ADestroyedBannerOrElementIsLeftAlone) {
    ASSERT_NE(area, nullptr);
    host.Step();
    auto first = RequestAt(AppRect());
    follower.Notice();
    // Taken while the area still exists, since AppRect cannot be worked out once it is destroyed.
    const Rect was = AppRect();
    first->Destroy();
    auto second = RequestAt(AppRect());
    follower.Notice();
    DestroyImmediate(area);
    Screen::SetSize(540, 960);
    follower.Follow();
    ExpectAt(*second, was);
}

}  // namespace
