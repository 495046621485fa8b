#include "engine/frame/banner_placeholders.h"

#include <algorithm>

#include "engine/ads/ad_network.h"

namespace engine {
namespace {

void Fill(GraphicsDevice& device, const PixelRect& r, const Color& colour) {
    if (r.width <= 0 || r.height <= 0) return;
    device.SetViewport(r);
    device.Clear(true, colour, false);
}

}  // namespace

void DrawBannerPlaceholders(GraphicsDevice& device) {
    // A copy (drawing must not see the list change), kept for its storage.
    static std::vector<std::shared_ptr<BannerView>> live;
    AdNetwork::LiveBanners(live);
    if (live.empty()) return;
    const PixelRect previousViewport = device.viewport();
    const RenderTargetHandle previousTarget = device.currentTarget();
    device.BeginTarget({});
    const int screenH = device.screenHeight();
    for (const auto& banner : live) {
        if (!banner->isVisible()) continue;
        const PixelRect r = AdNetwork::PixelRectOf(*banner, screenH);
        // A framed dark slot with an "Ad" badge and two text-like bars: plainly a stand-in.
        Fill(device, r, Color(0.78f, 0.8f, 0.84f, 1));
        const int inset = std::max(1, r.height / 25);
        const PixelRect inner{r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset};
        Fill(device, inner, Color(0.16f, 0.18f, 0.22f, 1));
        const int badge = std::max(4, inner.height / 3);
        Fill(device,
             {inner.x + badge / 2, inner.y + inner.height - badge - badge / 2, badge * 2, badge},
             Color(0.98f, 0.76f, 0.18f, 1));
        const int barX = inner.x + badge * 3;
        const int barH = std::max(2, inner.height / 8);
        Fill(device, {barX, inner.y + inner.height / 2 + barH, inner.width / 2, barH},
             Color(0.45f, 0.48f, 0.54f, 1));
        Fill(device, {barX, inner.y + inner.height / 2 - 2 * barH, inner.width / 3, barH},
             Color(0.35f, 0.38f, 0.44f, 1));
    }
    device.BeginTarget(previousTarget);
    device.SetViewport(previousViewport);
    live.clear();  // the banners are not kept alive by this list
}

}  // namespace engine
