// The transform of UI objects: a rectangle placed by anchors in its parent's rectangle, a
// pivot and a size. The local position is derived from the parent rect and the anchors on
// every read, so it is always consistent with the parent however either changes.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/transform.h"

namespace engine {

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    /// Normalised corners of the anchor rectangle in the parent's rect.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    /// Normalised point of this rect that its position refers to.
    Vector2 pivot{0.5f, 0.5f};
    /// Position of the pivot relative to the anchor reference point.
    Vector2 anchoredPosition{0, 0};
    /// Size minus the size of the anchor rectangle.
    Vector2 sizeDelta{100, 100};

    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    std::unique_ptr<Transform> CloneTransform() const override {
        return std::make_unique<RectTransform>(*this);
    }

    /// Anchored position with the local z.
    Vector3 anchoredPosition3D() const {
        return {anchoredPosition.x, anchoredPosition.y, localPosition_.z};
    }
    void SetAnchoredPosition3D(Vector3 p) {
        anchoredPosition = {p.x, p.y};
        localPosition_.z = p.z;
        HierarchyPass::Invalidate();
    }
    /// Lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 value);
    /// Upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 value);

    /// The rectangle in local space: position = -pivot x size.
    Rect rect() const;
    /// Corners in local space at z 0: bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3 corners[4]) const;
    /// Corners in world space, in the same order.
    void GetWorldCorners(Vector3 corners[4]) const;
    /// Sets the size along one axis keeping the anchors (sizeDelta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The parent's rect if the parent is a rect transform, else an empty rect at the origin.
    Rect parentRect() const;

    Vector3 localPosition() const override;
    /// Moves the pivot to `p` in the parent's space (changes anchoredPosition and z).
    void SetLocalPosition(Vector3 p) override;
    void OnParentChanged() override;

    /// Rotation and scale read from a data block, applied once the object is assembled
    /// (the loader replaces the plain transform after reading the block, copying its pose).
    void SetPendingPose(Quaternion rotation, Vector3 scale) {
        pendingPose_ = PendingPose{rotation, scale};
    }
    /// Applies a pose read from data, if any (idempotent).
    void ApplyPendingPose();

private:
    Vector2 referencePoint(const Rect& parent) const;

    struct PendingPose {
        Quaternion rotation;
        Vector3 scale;
    };
    std::optional<PendingPose> pendingPose_;
    PassCache<Rect> rect_;
};

}  // namespace engine
