/*
 * Requests start the ad network on demand, then create, load and show a banner, which the shared
 * pointer keeps until the next request or Reset.
 */
#include "app/services/ad_mob_helper.h"

#include "app/core/global_script.h"
#include "app/services/display_metrics_android.h"
#include "build_config.h"

#include <cmath>
#include <limits>

namespace {
// Truncation toward zero; a value an int cannot hold (NaN, infinities, huge values) is
// clamped instead of being undefined.
int TruncateToInt(float v) {
    // NaN compares false with everything, so it has to be caught before the range tests.
    if (std::isnan(v)) return 0;
    constexpr float kMax = 2147483520.0f;  // the largest float below 2^31
    // The next float up is 2^31, whose cast would be undefined; in range, 10.9 gives 10 and -10.9
    // gives -10.
    if (v >= kMax) return std::numeric_limits<int>::max();
    if (v <= -kMax) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void AdMobHelper::Initialize() {
    // Rectangles must have been divided by this same scaled density to land on their pixels.
    engine::AdNetwork::SetPixelsPerDp(DisplayMetricsAndroid::ScaledDensity());
    engine::AdNetwork::Initialize(build_config::kAdAppId);
    Initialized = true;
}

void AdMobHelper::RequestBanner(const engine::Rect& rect) {
    RequestBanner(TruncateToInt(rect.x), TruncateToInt(rect.y), TruncateToInt(rect.width),
                  TruncateToInt(rect.height));
}

void AdMobHelper::RequestBanner(int x, int y, int width, int height) {
    if (!Initialized) Initialize();
    BannerView = nullptr;
    const engine::AdSize size(width, height);
    BannerView = engine::BannerView::Create(build_config::kAdBannerUnitId, size, x, y);
    BannerView->LoadAd(BaseAdRequest());
    BannerView->Show();
}

void AdMobHelper::Reset() {
    BannerView = nullptr;
    Initialized = false;
}

engine::AdRequest AdMobHelper::BaseAdRequest() {
    engine::AdRequest::Builder builder;
    // Consent is read for each request, so a changed choice applies from the next banner.
    if (!GlobalScript::Instance()->AdsConsent.IsPersonalized) builder.AddExtra("npa", "1");
    return builder.Build();
}
