// Applies the application's per-language font tables to labels; shared by the extended
// localised kinds.
#pragma once

#include "app/localisation/choose_langauge_font.h"
#include "app/localisation/choose_langauge_mesh_font.h"

namespace engine {
class Text;
class MeshText;
}  // namespace engine

class LabelFonts {
public:
    /// The font of ChooseFonts for the current language; the label keeps its font when the
    /// application has no plain font table or the table gives none.
    static void Apply(engine::Text& label, ChooseLangaugeFont::Style style);
    /// The font asset, then the material, of ChooseMeshFonts for `style` and the current
    /// language; each is kept as it is when there is no table or the set lacks it.
    static void Apply(engine::MeshText& label, ChooseLangaugeMeshFont::Style style);
};
