// Shows a slider's value as a distance in kilometres ("2.5 km", whole in far mode) through
// the catalogue's "Cam.Label.Km" format, in the current language.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class DistanceLabel : public engine::Behaviour {
public:
    engine::Ref<engine::Slider> slider;  ///< the value shown
    engine::Ref<engine::Text> label;     ///< where it is shown (this object's label if unset)

    /// The label's text for a value: one decimal, or none when the slider is whole-numbered.
    static std::string TextFor(float value, bool wholeNumbers);

protected:
    void LateUpdate() override;

private:
    // What the label was last made from: it is made again only when one of them changes.
    float shownValue_ = 0;
    bool shownWhole_ = false;
    int shownLanguage_ = -1;
    const engine::Text* shownOn_ = nullptr;
    std::string shown_;
};

/// Registers DistanceLabel.
void RegisterDistanceLabelTypes();
