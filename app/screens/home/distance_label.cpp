#include "app/screens/home/distance_label.h"

#include <cmath>

#include "app/core/global_script.h"
#include "engine/core/format.h"
#include "engine/core/type_registry.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

std::string DistanceLabel::TextFor(float value, bool wholeNumbers) {
    const std::string number =
        wholeNumbers ? engine::Format("{0}", static_cast<long long>(std::lround(value)))
                     : engine::Format("{0:F1}", value);
    GlobalScript* global = GlobalScript::Instance();
    return engine::Format(global ? global->GetMessage("Cam.Label.Km") : std::string("{0} km"),
                          number);
}

void DistanceLabel::LateUpdate() {
    // Every frame: the value, the mode and the language all change what is shown.
    engine::Text* text = label ? label.Get() : GetComponent<engine::Text>();
    if (!slider || !text) return;
    const std::string shown = TextFor(slider->value(), slider->wholeNumbers());
    if (text->text() != shown) text->SetText(shown);
}

void RegisterDistanceLabelTypes() {
    engine::TypeRegistry::Get()
        .Component<DistanceLabel>("DistanceLabel")
        .Field("slider", &DistanceLabel::slider)
        .Field("label", &DistanceLabel::label);
}
