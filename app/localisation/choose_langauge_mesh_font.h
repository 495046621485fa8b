// A font table for mesh text labels: for a style and a language, the font asset and the
// material labels use. The application object keeps one, made from a template.
#pragma once

#include <memory>
#include <vector>

#include "app/localisation/text_language.h"
#include "engine/core/behaviour.h"
#include "engine/render/material.h"
#include "engine/text/font_asset.h"

class ChooseLangaugeMeshFont : public engine::Behaviour {
public:
    /// The styles of mesh labels.
    enum class Style : int { Basic = 0, Outline = 1, OutlineWhite = 2 };

    /// The font asset and material of one language.
    struct MeshFontSet {
        TextLanguage language = TextLanguage::English;
        std::shared_ptr<engine::FontAsset> fontAsset;
        std::shared_ptr<engine::Material> materialPreset;
    };

    /// Style Basic.
    std::vector<MeshFontSet> basicMeshFontSet;
    /// Style Outline.
    std::vector<MeshFontSet> outlineMeshFontSet;
    /// Style OutlineWhite.
    std::vector<MeshFontSet> outlineWhiteMeshFontSet;

    /// The first entry of `targetLanguage` in the style's list (Basic for unknown styles),
    /// else that list's first entry; an empty set when the list is empty.
    MeshFontSet GetCurrent(Style targetStyle, TextLanguage targetLanguage) const;
};
