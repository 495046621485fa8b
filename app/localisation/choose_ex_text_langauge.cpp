#include "app/localisation/choose_ex_text_langauge.h"

#include "app/localisation/label_fonts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

void ChooseExTextLangauge::Setup() {
    auto* label = GetComponent<engine::Text>();
    if (!label) return;
    // Plain labels have the one style Basic, whatever fontStyle holds.
    LabelFonts::Apply(*label, ChooseLangaugeFont::Style::Basic);
    ChooseTextLangauge::Setup();
}
