// A tagged-text label that also takes its language's font from the application's plain
// font table.
#pragma once

#include "app/localisation/choose_langauge_font.h"
#include "app/localisation/choose_text_langauge.h"

class ChooseExTextLangauge : public ChooseTextLangauge {
public:
    /// The style of font the label takes.
    ChooseLangaugeFont::Style fontStyle = ChooseLangaugeFont::Style::Basic;

    /// Sets the label's font for the current language, then its text.
    void Setup() override;
};
