#include "app/localisation/choose_id_text_langauge.h"

#include "app/core/global_script.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

void ChooseIdTextLangauge::Setup() {
    auto* label = GetComponent<engine::Text>();
    if (!label) return;
    // An empty id is looked up too: the label shows what the catalogue gives for it.
    GlobalScript* global = GlobalScript::Instance();
    label->SetText(global ? global->GetMessage(idText) : idText);
}
