// Keeps the desktop's banner placeholders over the UI element each was placed on. The app
// requests a banner at an element's rectangle in density-independent units and leaves it
// there; when the window is resized the layout moves the element, and the banner must move
// with it. The element is found once, when the banner appears: the one whose rectangle the
// banner covers.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class BannerView;
class SceneObject;
class World;

class BannerFollower {
public:
    /// Notices new banners after every layout of `world`, and moves them after the layout
    /// that follows a FollowNextLayout call (this follower must outlive the world's hooks).
    void Hook(World& world);
    /// The screen changed size: the next layout moves the elements, the banners follow.
    void FollowNextLayout() { pending_ = true; }

    /// Finds the element under each banner that appeared since the last call.
    void Notice();
    /// Moves every banner that has an element to the element's rectangle as laid out now.
    void Follow();

private:
    struct Entry {
        std::weak_ptr<BannerView> banner;
        Ref<SceneObject> element;  // empty: the banner was placed over no element
    };
    std::vector<Entry> entries_;
    bool pending_ = false;
};

}  // namespace engine
