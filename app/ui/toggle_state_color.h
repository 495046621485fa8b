// Colours the UI graphic on its object (a label or an image) after a toggle's state:
// onColor while the toggle is on, offColor while it is off. A segmented control's labels use
// it to read white on the selected segment's fill and grey on the unselected track.
#pragma once

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Toggle;
}

class ToggleStateColor : public engine::Behaviour {
public:
    engine::Ref<engine::Toggle> toggle;               ///< the state followed
    engine::Color onColor = engine::Color::white();   ///< while the toggle is on
    engine::Color offColor = engine::Color::white();  ///< while it is off

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();
    // The state last shown: the colour is written only when the state changes, so other
    // writers of the colour (a fade, a multiplier over the screen) keep their frames.
    std::optional<bool> shown_;
};

/// Registers ToggleStateColor.
void RegisterToggleStateColorTypes();
