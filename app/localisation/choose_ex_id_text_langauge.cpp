#include "app/localisation/choose_ex_id_text_langauge.h"

#include "app/localisation/label_fonts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

void ChooseExIdTextLangauge::Setup() {
    // Plain labels have the one style Basic, whatever fontStyle holds.
    if (auto* label = GetComponent<engine::Text>())
        LabelFonts::Apply(*label, ChooseLangaugeFont::Style::Basic);
    ChooseIdTextLangauge::Setup();
}
