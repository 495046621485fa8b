/*
 * Turns pointer positions, calls from code and loaded data into one value held within the range,
 * and moves the fill and handle anchors to match it. Every change of the value goes through Set,
 * which clamps, stores, places the rects and only then raises the event. A drag runs through
 * UpdateDrag, SetNormalizedValue and SetValue into Set. The press records the offset that later
 * drags subtract, so OnPointerDown has to come before OnDrag.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

namespace {
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float Get(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

int Slider::axis() const {
    return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
    return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
}

// Halves go to the even neighbour: with whole numbers in 0..10, 2.5 gives 2 and 3.5 gives 4.
float Slider::ClampValue(float v) const {
    float out = mathf::Clamp(v, minValue_, maxValue_);
    if (wholeNumbers_) out = mathf::RoundToEven(out);
    return out;
}

void Slider::Set(float v, bool sendCallback) {
    const float nv = ClampValue(v);
    // The rects are placed again even for an equal value, because the range may have moved under
    // it: 5 in 0..10 sits at 0.5, but at 0.25 once the maximum is 20.
    if (value_ == nv) {
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(nv);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

// Sets the value again so that it fits the new range: a value of 3 becomes 5 when the minimum
// rises to 5, and listeners hear of it.
void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}
void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}
void Slider::LoadMinValue(float v) {
    minValue_ = v;
    Set(value_, false);
}
void Slider::LoadMaxValue(float v) {
    maxValue_ = v;
    Set(value_, false);
}
void Slider::LoadWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, false);
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (mathf::Approximately(minValue_, maxValue_)) return 0;
    return mathf::InverseLerp(minValue_, maxValue_, value_);
}

// In a range of 10..20, 0.25 gives 12.5, which whole numbers turn into 12.
void Slider::SetNormalizedValue(float v) {
    SetValue(mathf::LerpUnclamped(minValue_, maxValue_, mathf::Clamp01(v)));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        // For a value at 0.3 the fill spans 0..0.3 of its parent, or 0.7..1 when reversed.
        if (reversed())
            At(mn, a) = 1 - n;
        else
            At(mx, a) = n;
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.Get()) {
        // Starts from the current anchors so that those across the slider's axis are kept.
        Vector2 mn = handle->anchorMin, mx = handle->anchorMax;
        At(mn, a) = At(mx, a) = reversed() ? 1 - n : n;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* handle = handleRect.Get();
    RectTransform* fill = fillRect.Get();
    RectTransform* clickRect = nullptr;
    // The handle's anchors are fractions of its parent, so the pointer is measured in that same
    // rect; the fill's parent and then the slider's own rect stand in for it.
    if (handle) clickRect = dynamic_cast<RectTransform*>(handle->parent());
    if (!clickRect && fill) clickRect = dynamic_cast<RectTransform*>(fill->parent());
    if (!clickRect) clickRect = dynamic_cast<RectTransform*>(transform());
    if (!clickRect) return;
    const Rect r = clickRect->rect();
    const int a = axis();
    if (Get(r.size(), a) <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*clickRect, e.position,
                                                                  e.pressEventCamera(), local))
        return;
    local -= r.position();
    // In a rect 200 wide, a point 110 from its edge with an offset of 10 gives 0.5.
    const float t = mathf::Clamp01((Get(local, a) - Get(dragOffset_, a)) / Get(r.size(), a));
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Cleared on each accepted press, so an offset from an earlier grab does not shift this one.
    dragOffset_ = {0, 0};
    RectTransform* handle = handleRect.Get();
    // Grabbing the handle keeps the point grabbed under the finger instead of jumping.
    if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position,
                                                                     e.pressEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position,
                                                                     e.pressEventCamera(), local))
            dragOffset_ = local;
    } else {
        UpdateDrag(e);
    }
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each drag event, since the control can be disabled while the finger is down.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

}  // namespace engine
