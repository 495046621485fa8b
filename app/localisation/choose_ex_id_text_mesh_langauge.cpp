/*
 * Applies the font of fontStyle before the base class writes the text; without a mesh label the
 * font step is skipped.
 */
#include "app/localisation/choose_ex_id_text_mesh_langauge.h"

#include "app/localisation/label_fonts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/mesh_text.h"

void ChooseExIdTextMeshLangauge::Setup() {
    if (auto* label = GetComponent<engine::MeshText>()) LabelFonts::Apply(*label, fontStyle);
    ChooseIdTextMeshLangauge::Setup();
}
