/*
 * Writes the catalogue text of idText into the mesh label, or the id itself while there is no
 * GlobalScript instance.
 */
#include "app/localisation/choose_id_text_mesh_langauge.h"

#include "app/core/global_script.h"
#include "engine/core/scene_object.h"
#include "engine/ui/mesh_text.h"

void ChooseIdTextMeshLangauge::Setup() {
    if (idText.empty()) return;
    auto* label = GetComponent<engine::MeshText>();
    if (!label) return;
    GlobalScript* global = GlobalScript::Instance();
    label->SetText(global ? global->GetMessage(idText) : idText);
}
