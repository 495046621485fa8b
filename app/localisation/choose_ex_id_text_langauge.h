// A catalogue label that also takes its language's font from the application's plain font
// table.
#pragma once

#include "app/localisation/choose_id_text_langauge.h"
#include "app/localisation/choose_langauge_font.h"

class ChooseExIdTextLangauge : public ChooseIdTextLangauge {
public:
    /// The style of font the label takes.
    ChooseLangaugeFont::Style fontStyle = ChooseLangaugeFont::Style::Basic;

    /// Sets the label's font for the current language, then its text.
    void Setup() override;
};
