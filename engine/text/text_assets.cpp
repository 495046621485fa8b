/*
 * Connects font assets and fonts to Resources by file extension, through loaders that return null
 * and put a message naming the file in `error` when the data cannot be used.
 */
#include "engine/text/text_assets.h"

#include "engine/core/resources.h"
#include "engine/text/font.h"
#include "engine/text/font_asset.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

std::shared_ptr<Object> LoadFontAsset(const fs::path& file, const std::string& path,
                                      std::string& error) {
    auto text = Resources::ReadFile(file, error);
    if (!text) return nullptr;
    std::string why;
    // FromJson() is not given the file, so its reason is collected apart and the file is put in
    // front.
    auto f = FontAsset::FromJson(*text, path, &why);
    if (!f) error = file.string() + ": " + why;
    return f;
}

std::shared_ptr<Object> LoadFont(const fs::path& file, const std::string&, std::string& error) {
    auto f = Font::FromFile(file.string(), 0);
    if (!f) error = file.string() + ": not a font FreeType can open";
    return f;
}

}  // namespace

void RegisterTextAssetLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    Resources::RegisterLoader<FontAsset>({".font.json"}, LoadFontAsset);
    Resources::RegisterLoader<Font>({".ttf", ".otf", ".ttc"}, LoadFont);
}

}  // namespace engine
