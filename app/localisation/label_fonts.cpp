/*
 * Looks up a font set by style and current language in the tables held by GlobalScript and puts it
 * on a label, changing nothing while there is no GlobalScript instance or table.
 */
#include "app/localisation/label_fonts.h"

#include "app/core/global_script.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/text.h"

void LabelFonts::Apply(engine::Text& label, ChooseLangaugeFont::Style style) {
    GlobalScript* global = GlobalScript::Instance();
    if (!global || !global->ChooseFonts()) return;
    auto set = global->ChooseFonts()->GetCurrent(style, global->GetLanguage());
    if (set.font) label.SetFont(set.font);
}

void LabelFonts::Apply(engine::MeshText& label, ChooseLangaugeMeshFont::Style style) {
    GlobalScript* global = GlobalScript::Instance();
    if (!global || !global->ChooseMeshFonts()) return;
    auto set = global->ChooseMeshFonts()->GetCurrent(style, global->GetLanguage());
    // Each part is tested separately, so a set with only a material changes the material and keeps
    // the font asset.
    if (set.fontAsset) label.SetFontAsset(set.fontAsset);
    if (set.materialPreset) label.SetSharedMaterial(set.materialPreset);
}
