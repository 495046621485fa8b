// A font asset for distance-field labels: names a font by family and style (found through
// fontconfig) and the size its signed-distance-field atlas renders at. Read from
// assets/fonts/<name>.font.json: {"family", "style", "baseSize", "spread"}.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace engine {

class Font;
class GlyphAtlas;

class FontAsset : public Object {
public:
    /// Parses the JSON form; null with the reason in `error` on bad data or a missing font.
    static std::shared_ptr<FontAsset> FromJson(std::string_view json, const std::string& name,
                                               std::string* error = nullptr);
    /// An asset over an opened font.
    FontAsset(std::shared_ptr<Font> font, int baseSize, int spread, std::string name = {});

    const std::string& family() const { return family_; }
    const std::string& style() const { return style_; }
    /// Em size in pixels the atlas renders at.
    int baseSize() const { return baseSize_; }
    /// Distance-field margin in atlas pixels, as the file gives it.
    int spread() const { return spread_; }
    const std::shared_ptr<Font>& font() const { return font_; }
    /// The distance-field atlas of this asset, made on first use (main thread only); null
    /// without a font.
    std::shared_ptr<GlyphAtlas> sharedAtlas();

private:
    std::shared_ptr<Font> font_;
    std::string family_, style_;
    int baseSize_ = 64;
    int spread_ = 8;
    std::shared_ptr<GlyphAtlas> atlas_;
};

}  // namespace engine
