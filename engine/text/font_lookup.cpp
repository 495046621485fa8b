/*
 * Asks fontconfig for the font that best matches a family and style, and accepts the answer only
 * if it is of that family. Both public functions hold one mutex for their whole run, so they can
 * be called in any order and from any thread. PrepareFontLookup merely does FcInit early;
 * LocateFont calls it again, which is cheap once the configuration is loaded.
 */
#include "engine/text/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "engine/core/log.h"

namespace engine {
namespace {

// Folds ASCII letters only; other bytes, such as the accented letters of UTF-8 names, must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

/// fontconfig's default configuration is not safe to use from two threads at once.
std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void PrepareFontLookup() {
    std::lock_guard lock(FontconfigMutex());
    FcInit();
}

std::optional<FontLocation> LocateFont(std::string_view family, std::string_view style) {
    std::lock_guard lock(FontconfigMutex());
    if (!FcInit()) {
        LogError("Font::Find(): fontconfig failed to initialise");
        return std::nullopt;
    }
    const std::string familyName(family), styleName(style);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    if (!styleName.empty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(styleName.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The substitutions must come before FcFontMatch, which expects a pattern already completed by
    // the configuration's rules and defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FontLocation location;
    FcChar8* value = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && value)
        location.file = reinterpret_cast<const char*>(value);
    int faceIndex = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch)
        location.faceIndex = faceIndex;
    // fontconfig always answers with its best substitute; a label asking for a family that is
    // not installed should hear so rather than get another font.
    bool familyMatches = false;
    // A font can list several family names, so they are compared in turn until the index runs out.
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
        if (value && EqualsIgnoreCase(reinterpret_cast<const char*>(value), family)) {
            familyMatches = true;
            break;
        }
    }
    // The strings read above belong to match, so the path had to be copied first.
    FcPatternDestroy(match);
    if (location.file.empty() || !familyMatches) return std::nullopt;
    return location;
}

}  // namespace engine
