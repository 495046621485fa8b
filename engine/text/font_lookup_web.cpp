#include <filesystem>

#include "engine/text/font_lookup.h"

namespace engine {

// The page bundles its fonts, cut to the glyphs the app's texts use, as
// /fonts/<family without spaces>-<style>.otf (scripts/web build makes them).
std::optional<FontLocation> LocateFont(std::string_view family, std::string_view style) {
    std::string name;
    for (char c : family)
        if (c != ' ') name += c;
    name += '-';
    name += style.empty() ? std::string_view("Regular") : style;
    const std::filesystem::path file = std::filesystem::path("/fonts") / (name + ".otf");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return FontLocation{file.string(), 0};
}

// The bundled fonts need no lookup tables.
void PrepareFontLookup() {}

}  // namespace engine
