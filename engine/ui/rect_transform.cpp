/*
 * Works out a UI rectangle from its anchors, pivot and size. rect() asks parentRect(), which calls
 * rect() on the parent, so a read climbs until it meets a parent that is not a rect transform. The
 * setters turn their input into anchoredPosition and sizeDelta, then call
 * HierarchyPass::Invalidate(), since rects are cached within a pass. Rotation and scale read from
 * data wait as a pending pose until they are applied.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"

namespace engine {

namespace {
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

Rect RectTransform::parentRect() const {
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Rect RectTransform::rect() const {
    // Every rect depends on all the rects above it: within a pass each is worked out once.
    return rect_.Get([this] {
        const Rect p = parentRect();
        // Anchors 0 to 1 in a parent 800 wide with sizeDelta.x = -20 give a width of 780; a pivot
        // of 0.5 then puts the left edge at -390.
        const Vector2 size{(anchorMax.x - anchorMin.x) * p.width + sizeDelta.x,
                           (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y};
        return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    });
}

// Interpolates between the anchors by the pivot: anchors 0.25 and 0.75 with pivot 0.5 give 0.5,
// which in a parent from -400 to 400 is x = 0.
Vector2 RectTransform::referencePoint(const Rect& p) const {
    const float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {p.x + p.width * ax, p.y + p.height * ay};
}

Vector3 RectTransform::localPosition() const {
    const Vector2 ref = referencePoint(parentRect());
    return {ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, localPosition_.z};
}

void RectTransform::SetLocalPosition(Vector3 p) {
    // The loader copies the plain transform's pose into a new rect transform before it is
    // attached: that copy must not overwrite what the rect block set.
    if (!sceneObject() && pendingPose_) return;
    // Subtracts the same point that localPosition() adds, so a later read returns p while the
    // parent rect, anchors and pivot stay as they are.
    const Vector2 ref = referencePoint(parentRect());
    anchoredPosition = {p.x - ref.x, p.y - ref.y};
    localPosition_.z = p.z;
    HierarchyPass::Invalidate();
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Vector2::Scale(sizeDelta, pivot);
}

// Moves the lower-left corner and leaves offsetMax() unchanged. With size 100, pivot 0.5 and
// position 0, setting -30 gives an offset of 20, size 80 and position 10: the left is 10 - 40 =
// -30, the right still 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    const Vector2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += Vector2::Scale(offset, Vector2::one() - pivot);
    HierarchyPass::Invalidate();
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Vector2::Scale(sizeDelta, Vector2::one() - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += Vector2::Scale(offset, pivot);
    HierarchyPass::Invalidate();
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4 m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = static_cast<int>(axis);
    const Rect p = parentRect();
    Vector2 parentSize = p.size();
    Vector2 anchorSpan = anchorMax - anchorMin;
    // Solves the size formula of rect() for sizeDelta: 300 wide in a parent of 800 with anchors 0
    // to 0.5 gives 300 - 400 = -100. The other axis is untouched.
    At(sizeDelta, a) = size - At(parentSize, a) * At(anchorSpan, a);
    HierarchyPass::Invalidate();
}

void RectTransform::ApplyPendingPose() {
    if (!pendingPose_) return;
    localRotation_ = pendingPose_->rotation;
    localScale_ = pendingPose_->scale;
    pendingPose_.reset();
    HierarchyPass::Invalidate();
}

void RectTransform::OnParentChanged() {
    // Positions are derived on read; only a pose read from data may still wait here, here
    // and anywhere below (the loader notifies roots only).
    ApplyPendingPose();
    SceneObject* o = sceneObject();
    if (!o) return;
    std::vector<SceneObject*> stack;
    for (const auto& c : o->children()) stack.push_back(c.get());
    while (!stack.empty()) {
        SceneObject* s = stack.back();
        stack.pop_back();
        if (auto* rt = dynamic_cast<RectTransform*>(s->transform())) rt->ApplyPendingPose();
        // Children are pushed even when this object has a plain transform, as a rect transform
        // with a waiting pose may sit below it.
        for (const auto& c : s->children()) stack.push_back(c.get());
    }
}

}  // namespace engine
