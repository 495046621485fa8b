// The ad network layer: start-up with an application id, ad requests with text extras, and
// banner views placed in density-independent units from the screen's top-left corner. On the
// desktop no ads are fetched: each loaded request is logged with its extras, and the frame
// draws a placeholder at every shown banner's rectangle over everything else.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/graphics_device.h"  // PixelRect

namespace engine {

/// An ad request: the extras (text key, text value) in the order they were added.
class AdRequest {
public:
    /// Collects extras and builds a request.
    class Builder {
    public:
        /// Adds an extra; a key given again replaces the earlier value.
        Builder& AddExtra(const std::string& key, const std::string& value);
        AdRequest Build() const;

    private:
        std::vector<std::pair<std::string, std::string>> extras_;
    };

    const std::vector<std::pair<std::string, std::string>>& extras() const { return extras_; }
    /// The value of an extra, if the request carries it.
    std::optional<std::string> extra(const std::string& key) const;
    /// "{npa=1}" style text of the extras ("{}" when there are none).
    std::string Describe() const;

private:
    std::vector<std::pair<std::string, std::string>> extras_;
};

/// A banner's size in density-independent units.
struct AdSize {
    int width = 0;
    int height = 0;
    AdSize() = default;
    AdSize(int w, int h) : width(w), height(h) {}
};

/// A banner slot at a fixed place. It stays on the network's list of live banners, and on
/// screen while shown, until Destroy, even when its creator forgets it.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    /// Makes a banner and puts it on the live list; use this, not the constructor.
    static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, int x, int y);

    /// Loads an ad into the banner; on the desktop the request is logged and kept.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    /// Moves the banner to another place and size (the desktop host does, when a resized
    /// window moves the element the banner was placed over).
    void Place(AdSize size, int x, int y);
    /// Takes the banner off the screen and off the live list for good.
    void Destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool isVisible() const { return visible_ && !destroyed_; }
    bool isDestroyed() const { return destroyed_; }
    /// The request most recently loaded, if any.
    const std::optional<AdRequest>& lastRequest() const { return lastRequest_; }

    BannerView(std::string adUnitId, AdSize size, int x, int y);

private:
    std::string adUnitId_;
    AdSize size_;
    int x_, y_;
    bool visible_ = false;
    bool destroyed_ = false;
    std::optional<AdRequest> lastRequest_;
};

/// One loaded request, as the desktop layer records it.
struct AdRequestRecord {
    std::string adUnitId;
    AdSize size;
    int x = 0, y = 0;
    AdRequest request;
};

class AdNetwork {
public:
    AdNetwork() = delete;

    /// Starts the network with the application id; later calls only log.
    static void Initialize(const std::string& appId);
    static bool initialized();
    /// The id given to Initialize (empty before).
    static const std::string& appId();

    /// Banners made and not yet destroyed, oldest first.
    static std::vector<std::shared_ptr<BannerView>> liveBanners();
    /// liveBanners() into `out`, keeping its storage.
    static void LiveBanners(std::vector<std::shared_ptr<BannerView>>& out);
    /// Every request loaded into a banner since start (or the last ClearRecords).
    static const std::vector<AdRequestRecord>& requests();

    /// Screen pixels per density-independent unit used to place placeholders (default 1).
    static void SetPixelsPerDp(float pixelsPerDp);
    static float pixelsPerDp();
    /// The pixel rectangle (origin bottom-left) a banner covers on a screen of that height.
    static PixelRect PixelRectOf(const BannerView& banner, int screenHeight);

    /// Tests: destroys every live banner and forgets the recorded requests; the start-up
    /// state and the id stay, as they do in a process.
    static void ClearRecords();

private:
    friend class BannerView;
    static void Register(std::shared_ptr<BannerView> banner);
    static void Unregister(const BannerView* banner);
    static void Record(const BannerView& banner, const AdRequest& request);
};

}  // namespace engine
