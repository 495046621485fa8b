// A font table for plain text labels: for a style and a language, the font labels use.
#pragma once

#include <memory>
#include <vector>

#include "app/localisation/text_language.h"
#include "engine/core/behaviour.h"
#include "engine/text/font.h"

class ChooseLangaugeFont : public engine::Behaviour {
public:
    /// The styles of plain labels.
    enum class Style : int { Basic = 0 };

    /// The font of one language.
    struct FontSet {
        TextLanguage language = TextLanguage::English;
        std::shared_ptr<engine::Font> font;
    };

    /// The fonts of plain text labels, one entry per language.
    std::vector<FontSet> basicMeshFontSet;

    /// The first entry of `targetLanguage`, else the list's first entry; an empty set when
    /// the list is empty.
    FontSet GetCurrent(Style targetStyle, TextLanguage targetLanguage) const;
};
