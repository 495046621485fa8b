/*
 * Keeps a label in step with a slider by checking every frame instead of listening for changes.
 * LateUpdate compares the slider, the language and the label with what it last wrote, and calls
 * TextFor only when something differs.
 */
#include "app/screens/home/distance_label.h"

#include <cmath>

#include "app/core/global_script.h"
#include "engine/core/format.h"
#include "engine/core/type_registry.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

std::string DistanceLabel::TextFor(float value, bool wholeNumbers) {
    // Far-mode values are rounded to the nearest whole number, halves away from zero: 12.5 gives
    // 13.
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
    GlobalScript* global = GlobalScript::Instance();
    // -2 stands for a missing GlobalScript and differs from the initial -1.
    const int language = global ? static_cast<int>(global->GetLanguage()) : -2;
    const float value = slider->value();
    const bool whole = slider->wholeNumbers();
    // The label's own text is compared too, so a text written over it by other code is replaced in
    // the next LateUpdate.
    if (value == shownValue_ && whole == shownWhole_ && language == shownLanguage_ &&
        text == shownOn_ && text->text() == shown_)
        return;
    shownValue_ = value;
    shownWhole_ = whole;
    shownLanguage_ = language;
    shownOn_ = text;
    shown_ = TextFor(value, whole);
    if (text->text() != shown_) text->SetText(shown_);
}

void RegisterDistanceLabelTypes() {
    engine::TypeRegistry::Get()
        .Component<DistanceLabel>("DistanceLabel")
        .Field("slider", &DistanceLabel::slider)
        .Field("label", &DistanceLabel::label);
}
