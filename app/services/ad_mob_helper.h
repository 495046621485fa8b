// Shows one banner advertisement at an exact place and size, in density-independent units
// from the screen's top-left corner; its requests follow the user's personalisation choice.
#pragma once

#include <memory>

#include "engine/ads/ad_network.h"
#include "engine/core/math.h"

class AdMobHelper {
public:
    AdMobHelper() = delete;

    /// The banner most recently requested, or none. Replacing a banner means destroying
    /// this one first: RequestBanner only forgets it.
    static inline std::shared_ptr<engine::BannerView> BannerView;

    /// Starts the ad network with the application id.
    static void Initialize();
    /// Truncates the rectangle's values toward zero and requests a banner there.
    static void RequestBanner(const engine::Rect& rect);
    /// Creates, loads and shows a new banner of width x height at (x, y).
    static void RequestBanner(int x, int y, int width, int height);
    /// Forgets the banner and the start-up, as a new start of the app has neither (a run's
    /// start and end: the network itself stays started, and says so when asked again).
    static void Reset();

private:
    /// A plain request, or one with "npa" = "1" while ads may not be personalised.
    static engine::AdRequest BaseAdRequest();

    static inline bool Initialized = false;
};
