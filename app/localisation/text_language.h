// The languages the texts exist in. The numbers are those of the platform's list of
// system languages, and they are what the saved settings store.
#pragma once

#include <array>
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

/// The values in their declared order, the order prefix matching tries them in.
inline constexpr std::array<TextLanguage, 3> kTextLanguages = {
    TextLanguage::English, TextLanguage::Japanese, TextLanguage::Unknown};

/// The language whose name begins with the first two characters of `text`, compared without
/// regard to ASCII case ("en", "JA", "Un..."); none when `text` is shorter than two
/// characters or no name begins so.
constexpr std::optional<TextLanguage> TextLanguageFromPrefix(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (TextLanguage language : kTextLanguages) {
        const std::string_view name = TextLanguageName(language);
        if (lower(text[0]) == lower(name[0]) && lower(text[1]) == lower(name[1])) return language;
    }
    return std::nullopt;
}
