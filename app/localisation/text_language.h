// The languages the texts exist in. The numbers are those of the platform's list of
// system languages, and they are what the saved settings store.
#pragma once

#include <optional>
#include <string_view>

enum class TextLanguage : int { English = 10, Japanese = 22, Unknown = 42 };

/// The name of a language value ("English", "Japanese", "Unknown"); "Unknown" for numbers
/// outside the list as well.
constexpr std::string_view TextLanguageName(TextLanguage language) {
    switch (language) {
        case TextLanguage::English:
            return "English";
        case TextLanguage::Japanese:
            return "Japanese";
        case TextLanguage::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

/// The language of a stored number, or none when the number names no language of the list.
constexpr std::optional<TextLanguage> TextLanguageFromNumber(int number) {
    switch (number) {
        case static_cast<int>(TextLanguage::English):
            return TextLanguage::English;
        case static_cast<int>(TextLanguage::Japanese):
            return TextLanguage::Japanese;
        case static_cast<int>(TextLanguage::Unknown):
            return TextLanguage::Unknown;
        default:
            return std::nullopt;
    }
}
