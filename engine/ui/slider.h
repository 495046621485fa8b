// A value in [minValue, maxValue] (whole numbers optional, rounded half to even) set by
// code, data or dragging; its fill and handle rects follow the value through their anchors.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float minValue() const { return minValue_; }
    /// Changes the range and clamps the value into it (raising onValueChanged on a change).
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);

    float value() const { return value_; }
    /// Clamps into the range (whole numbers: rounds half to even); raises onValueChanged
    /// when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    /// The value as 0..1 of the range.
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;

private:
    friend void RegisterUiTypes();
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    int axis() const;
    bool reversed() const;
    // Data-file setters: same checks as the public ones, no events while loading.
    void LoadMinValue(float v);
    void LoadMaxValue(float v);
    void LoadWholeNumbers(bool v);

    Direction direction_ = Direction::LeftToRight;
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    Vector2 dragOffset_;
};

}  // namespace engine
