#include "engine/host/banner_follower.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

#include "engine/ads/ad_network.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_screen_locator.h"

namespace engine {
namespace {

/// x, y (from the top-left), width, height in density-independent units, truncated toward
/// zero as a banner request truncates them.
using DpRect = std::array<int, 4>;

std::optional<DpRect> DpRectOf(SceneObject* element) {
    const auto r = UiScreenRectOf(element);
    const float d = AdNetwork::pixelsPerDp();
    if (!r || d <= 0) return std::nullopt;
    const float top = static_cast<float>(Screen::height()) - r->y - r->height;
    return DpRect{static_cast<int>(r->x / d), static_cast<int>(top / d),
                  static_cast<int>(r->width / d), static_cast<int>(r->height / d)};
}

DpRect DpRectOf(const BannerView& b) {
    return {b.x(), b.y(), b.size().width, b.size().height};
}

/// The element whose rectangle the banner covers: an exact match first, else one off by a
/// unit at most in each value (the request may have truncated differently).
SceneObject* ElementUnder(const BannerView& banner) {
    World* w = World::Current();
    if (!w) return nullptr;
    const DpRect want = DpRectOf(banner);
    if (want[2] <= 0 || want[3] <= 0) return nullptr;
    SceneObject* close = nullptr;
    SceneObject* exact = nullptr;
    std::function<void(SceneObject*)> visit = [&](SceneObject* o) {
        if (exact) return;
        if (auto r = DpRectOf(o)) {
            bool near = true;
            for (size_t i = 0; i < 4; ++i) near = near && std::abs((*r)[i] - want[i]) <= 1;
            if (*r == want) exact = o;
            if (near && !close) close = o;
        }
        for (const auto& child : o->children()) visit(child.get());
    };
    for (Scene* s : w->loadedScenes())
        for (const auto& root : s->roots()) visit(root.get());
    return exact ? exact : close;
}

}  // namespace

void BannerFollower::Hook(World& world) {
    // After the layout, when the elements stand where the resized screen puts them.
    world.AddHook(World::Phase::Layout, [this] {
        Notice();
        if (pending_) Follow();
        pending_ = false;
    });
}

void BannerFollower::Notice() {
    std::erase_if(entries_, [](const Entry& e) { return e.banner.expired(); });
    for (const auto& banner : AdNetwork::liveBanners()) {
        bool known = false;
        for (const Entry& e : entries_) known = known || e.banner.lock() == banner;
        if (!known) entries_.push_back({banner, Ref<SceneObject>(ElementUnder(*banner))});
    }
}

void BannerFollower::Follow() {
    for (const Entry& e : entries_) {
        auto banner = e.banner.lock();
        if (!banner || banner->isDestroyed() || !e.element) continue;
        if (auto r = DpRectOf(e.element.Get()))
            banner->Place(AdSize((*r)[2], (*r)[3]), (*r)[0], (*r)[1]);
    }
}

}  // namespace engine
