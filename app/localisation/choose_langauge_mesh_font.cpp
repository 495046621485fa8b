/*
 * Picks the list of the wanted style, then scans it in order for the language. A language missing
 * from an outline list falls back within that list, never to the Basic one.
 */
#include "app/localisation/choose_langauge_mesh_font.h"

#include <string>

#include "engine/core/log.h"

ChooseLangaugeMeshFont::MeshFontSet ChooseLangaugeMeshFont::GetCurrent(
    Style targetStyle, TextLanguage targetLanguage) const {
    const std::vector<MeshFontSet>* list = &basicMeshFontSet;
    if (targetStyle == Style::Outline) list = &outlineMeshFontSet;
    if (targetStyle == Style::OutlineWhite) list = &outlineWhiteMeshFontSet;
    for (const MeshFontSet& set : *list)
        if (set.language == targetLanguage) return set;
    if (list->empty()) {
        engine::LogWarning("ChooseLangaugeMeshFont::GetCurrent(): '" + objectName() +
                           "' has no font sets of style " +
                           std::to_string(static_cast<int>(targetStyle)));
        // Both the font asset and the material are null in this set.
        return {};
    }
    return list->front();
}
