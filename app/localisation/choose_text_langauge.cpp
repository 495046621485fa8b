/*
 * Hands the object's own texts to TaggedTexts::Choose and writes the result to its text label; an
 * object without a label is left alone.
 */
#include "app/localisation/choose_text_langauge.h"

#include "app/core/global_script.h"
#include "app/localisation/tagged_texts.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

void ChooseTextLangauge::Setup() {
    auto* label = GetComponent<engine::Text>();
    if (!label) return;
    // With no entries Choose returns directText for any language, so GlobalScript is not asked.
    const TextLanguage current =
        multiTexts.empty() ? TextLanguage::English : GlobalScript::GetLanguage(false);
    label->SetText(TaggedTexts::Choose(directText, multiTexts, current));
}
