/*
 * Does for a mesh text label what ChooseTextLangauge does for a plain one, returning early when
 * the object has no such label.
 */
#include "app/localisation/choose_text_mesh_langauge.h"

#include "app/core/global_script.h"
#include "app/localisation/tagged_texts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/mesh_text.h"

void ChooseTextMeshLangauge::Setup() {
    auto* label = GetComponent<engine::MeshText>();
    if (!label) return;
    // An empty list yields directText whatever the language, so English merely fills the argument.
    const TextLanguage current =
        multiTexts.empty() ? TextLanguage::English : GlobalScript::GetLanguage(false);
    label->SetText(TaggedTexts::Choose(directText, multiTexts, current));
}
