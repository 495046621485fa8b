/*
 * Gives a mesh label the font of its fontStyle, then its text; without a label neither step runs.
 */
#include "app/localisation/choose_ex_text_mesh_langauge.h"

#include "app/localisation/label_fonts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/mesh_text.h"

void ChooseExTextMeshLangauge::Setup() {
    auto* label = GetComponent<engine::MeshText>();
    if (!label) return;
    LabelFonts::Apply(*label, fontStyle);
    ChooseTextMeshLangauge::Setup();
}
