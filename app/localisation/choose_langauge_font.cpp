/*
 * Finds a language's font by scanning the one list in order; the style parameter is unnamed
 * because it does not affect the result.
 */
#include "app/localisation/choose_langauge_font.h"

#include "engine/core/log.h"

ChooseLangaugeFont::FontSet ChooseLangaugeFont::GetCurrent(Style,
                                                           TextLanguage targetLanguage) const {
    for (const FontSet& set : basicMeshFontSet)
        if (set.language == targetLanguage) return set;
    if (basicMeshFontSet.empty()) {
        engine::LogWarning("ChooseLangaugeFont::GetCurrent(): '" + objectName() +
                           "' has no font sets");
        // The font pointer in this set is null.
        return {};
    }
    return basicMeshFontSet.front();
}
