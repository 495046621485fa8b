/*
 * Builds a font asset from a small JSON description, or directly from a Font, and creates its
 * distance-field glyph atlas on demand. FromJson checks each key before it looks for the font, so
 * a malformed description costs no fontconfig query. The atlas is made at the first sharedAtlas()
 * call and handed to later callers.
 */
#include "engine/text/font_asset.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_document.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"

namespace engine {

std::shared_ptr<FontAsset> FontAsset::FromJson(std::string_view text, const std::string& name,
                                               std::string* error) {
    // Each failure returns through here, so the caller gets null plus a reason if it passed an
    // error pointer.
    auto fail = [&](std::string why) -> std::shared_ptr<FontAsset> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::string why;
    auto parsed = JsonDocument::Parse(text, why);
    if (!parsed) return fail(why);
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return fail("expected an object");
    std::string family, style = "Regular";
    int baseSize = GlyphAtlas::kSdfBaseSize, spread = GlyphAtlas::kSdfSpread;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "family" || k == "style") {
            if (!it->is_string() || it->get<std::string>().empty())
                return fail("\"" + k + "\": expected a name");
            (k == "family" ? family : style) = it->get<std::string>();
        } else if (k == "baseSize") {
            // Read wide: a narrowing read would wrap a huge number into the range.
            if (!it->is_number_integer() || it->get<long long>() < 8 || it->get<long long>() > 256)
                return fail("\"baseSize\": expected a whole number of pixels, 8 to 256");
            // The range check makes this narrowing read exact. Read as a 32-bit int, 4294967360
            // would wrap to 64 and pass. A value written 64.0 is refused, being a float in JSON.
            baseSize = it->get<int>();
        } else if (k == "spread") {
            if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 64)
                return fail("\"spread\": expected a whole number of pixels, 1 to 64");
            spread = it->get<int>();
        } else {
            // Unknown keys are errors, so a misspelt "basesize" is reported instead of silently
            // leaving the default.
            return fail("unknown key \"" + k + "\"");
        }
    }
    if (family.empty()) return fail("\"family\" is missing");
    auto font = Font::Find(family, style);
    if (!font) return fail("no installed font has the family '" + family + "' (" + style + ")");
    auto asset = std::make_shared<FontAsset>(std::move(font), baseSize, spread, name);
    // Replaces the face's own names, set by the constructor, with those requested; they can differ
    // in letter case or style.
    asset->family_ = family;
    asset->style_ = style;
    return asset;
}

FontAsset::FontAsset(std::shared_ptr<Font> font, int baseSize, int spread, std::string name)
    : Object(std::move(name)), font_(std::move(font)), baseSize_(baseSize), spread_(spread) {
    if (font_) {
        family_ = font_->familyName();
        style_ = font_->styleName();
    }
}

std::shared_ptr<GlyphAtlas> FontAsset::sharedAtlas() {
    // Without a font there is nothing to rasterise, and the result stays null.
    if (!atlas_ && font_)
        atlas_ = std::make_shared<GlyphAtlas>(font_, baseSize_, GlyphAtlasMode::Sdf);
    return atlas_;
}

}  // namespace engine
