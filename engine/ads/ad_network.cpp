/*
 * Keeps the ad state of the whole process in one record and lets banners feed it. Create puts a
 * banner on the live list, LoadAd appends a copy of its request to the records, and Destroy takes
 * the banner off the list, while its records stay until ClearRecords. Banners work whether or not
 * Initialize has run, since it only stores the id and a flag.
 */
#include "engine/ads/ad_network.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

struct NetworkState {
    bool initialized = false;
    std::string appId;
    float pixelsPerDp = 1;
    std::vector<std::shared_ptr<BannerView>> live;
    std::vector<AdRequestRecord> requests;
};

// Built on the first call, so code running during static initialisation can use it too. References
// handed out by appId() and requests() point into it: they stay valid, but their contents change,
// and elements of the request list can move as it grows.
NetworkState& State() {
    static NetworkState s;
    return s;
}

std::string DescribeBanner(const BannerView& b) {
    return std::to_string(b.size().width) + "x" + std::to_string(b.size().height) + " at (" +
           std::to_string(b.x()) + ", " + std::to_string(b.y()) + ")";
}

}  // namespace

// ---------------------------------------------------------------- AdRequest

AdRequest::Builder& AdRequest::Builder::AddExtra(const std::string& key, const std::string& value) {
    // A linear search keeps the extras in the order of first insertion: adding a=1, b=2, then a=3
    // gives {a=3, b=2}.
    auto it = std::find_if(extras_.begin(), extras_.end(),
                           [&key](const auto& e) { return e.first == key; });
    if (it != extras_.end())
        it->second = value;
    else
        extras_.emplace_back(key, value);
    return *this;
}

AdRequest AdRequest::Builder::Build() const {
    // The extras are copied, so the builder can go on to make further requests without changing
    // this one.
    AdRequest r;
    r.extras_ = extras_;
    return r;
}

std::optional<std::string> AdRequest::extra(const std::string& key) const {
    for (const auto& [k, v] : extras_)
        if (k == key) return v;
    return std::nullopt;
}

std::string AdRequest::Describe() const {
    std::string out = "{";
    for (size_t i = 0; i < extras_.size(); ++i) {
        if (i) out += ", ";
        out += extras_[i].first + "=" + extras_[i].second;
    }
    return out + "}";
}

// ---------------------------------------------------------------- BannerView

BannerView::BannerView(std::string adUnitId, AdSize size, int x, int y)
    : adUnitId_(std::move(adUnitId)), size_(size), x_(x), y_(y) {}

// Shared ownership from the start is what lets Destroy obtain an owner of its own through
// weak_from_this().
std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, int x, int y) {
    auto banner = std::make_shared<BannerView>(std::move(adUnitId), size, x, y);
    AdNetwork::Register(banner);
    return banner;
}

void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_) {
        LogError("BannerView::LoadAd(): the banner has been destroyed");
        return;
    }
    // Each load overwrites this one, whereas the network's records keep them all.
    lastRequest_ = request;
    AdNetwork::Record(*this, request);
}

void BannerView::Show() {
    if (destroyed_) {
        LogError("BannerView::Show(): the banner has been destroyed");
        return;
    }
    visible_ = true;
}

void BannerView::Place(AdSize size, int x, int y) {
    size_ = size;
    x_ = x;
    y_ = y;
}

void BannerView::Hide() {
    visible_ = false;
}

void BannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    visible_ = false;
    // Without this owner the erase in Unregister could delete the banner while its own member
    // function is running. lock() gives null for a banner no shared_ptr owns, where
    // shared_from_this() would throw.
    const auto keep = weak_from_this().lock();  // the live list may hold the last owner
    AdNetwork::Unregister(this);
}

// ---------------------------------------------------------------- AdNetwork

void AdNetwork::Initialize(const std::string& appId) {
    NetworkState& s = State();
    if (s.initialized) {
        LogInfo("AdNetwork: already started with " + s.appId);
        return;
    }
    s.initialized = true;
    s.appId = appId;
    LogInfo("AdNetwork: started with application id " + appId);
}

bool AdNetwork::initialized() {
    return State().initialized;
}

const std::string& AdNetwork::appId() {
    return State().appId;
}

// The copy lets a caller destroy banners while walking the result.
std::vector<std::shared_ptr<BannerView>> AdNetwork::liveBanners() {
    return State().live;
}

void AdNetwork::LiveBanners(std::vector<std::shared_ptr<BannerView>>& out) {
    out.assign(State().live.begin(), State().live.end());
}

const std::vector<AdRequestRecord>& AdNetwork::requests() {
    return State().requests;
}

void AdNetwork::SetPixelsPerDp(float pixelsPerDp) {
    // Written as a negated comparison so that NaN is refused as well; the earlier scale then stays
    // in force.
    if (!(pixelsPerDp > 0) || !std::isfinite(pixelsPerDp)) {
        LogError("AdNetwork::SetPixelsPerDp(): " + std::to_string(pixelsPerDp) +
                 " is not a positive scale");
        return;
    }
    State().pixelsPerDp = pixelsPerDp;
}

float AdNetwork::pixelsPerDp() {
    return State().pixelsPerDp;
}

// Flips the top-left origin to bottom-left. At scale 2, a 320 x 50 banner at (0, 10) on a screen
// 1280 high has top 20 and height 100, so its y is 1280 - 20 - 100 = 1160. Position and size are
// rounded separately.
PixelRect AdNetwork::PixelRectOf(const BannerView& banner, int screenHeight) {
    const float d = State().pixelsPerDp;
    const int x = static_cast<int>(std::lround(static_cast<float>(banner.x()) * d));
    const int top = static_cast<int>(std::lround(static_cast<float>(banner.y()) * d));
    const int w = static_cast<int>(std::lround(static_cast<float>(banner.size().width) * d));
    const int h = static_cast<int>(std::lround(static_cast<float>(banner.size().height) * d));
    return {x, screenHeight - top - h, w, h};
}

void AdNetwork::ClearRecords() {
    NetworkState& s = State();
    // Destroy erases from s.live, which would invalidate the loop's iterators, so the loop walks a
    // copy.
    auto live = s.live;
    for (auto& b : live) b->Destroy();
    s.live.clear();
    s.requests.clear();
}

void AdNetwork::Register(std::shared_ptr<BannerView> banner) {
    // Logged first, because the move below leaves the pointer null.
    LogInfo("AdNetwork: banner " + banner->adUnitId() + " " + DescribeBanner(*banner) + " made");
    State().live.push_back(std::move(banner));
}

// Matches by address, so banners with equal ids and places stay distinct. The caller must keep the
// banner alive through the call.
void AdNetwork::Unregister(const BannerView* banner) {
    LogInfo("AdNetwork: banner " + banner->adUnitId() + " " + DescribeBanner(*banner) +
            " destroyed");
    auto& live = State().live;
    live.erase(std::remove_if(live.begin(), live.end(),
                              [banner](const auto& b) { return b.get() == banner; }),
               live.end());
}

void AdNetwork::Record(const BannerView& banner, const AdRequest& request) {
    // Place and size are stored by value, so a later Place() leaves the record as it was.
    State().requests.push_back({banner.adUnitId(), banner.size(), banner.x(), banner.y(), request});
    LogInfo("AdNetwork: banner " + banner.adUnitId() + " " + DescribeBanner(banner) +
            " loads a request " + request.Describe());
}

}  // namespace engine
