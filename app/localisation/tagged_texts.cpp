#include "app/localisation/tagged_texts.h"

std::string TaggedTexts::Choose(const std::string& directText,
                                const std::vector<std::string>& multiTexts, TextLanguage current) {
    for (const std::string& entry : multiTexts) {
        // A one-character entry has no text after its would-be prefix; it can never be shown.
        if (entry.size() < 2) continue;
        if (TextLanguageFromPrefix(entry).value_or(TextLanguage::Unknown) == current)
            return entry.substr(2);
    }
    return directText;
}
