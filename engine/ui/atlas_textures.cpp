/*
 * Mirrors glyph atlas pages into alpha textures, held in one map keyed by atlas address. Page and
 * SyncAll both go through Sync, which returns early while version, page count and device still
 * match. Entries hold their atlas weakly, so the map keeps none alive.
 */
#include "engine/ui/atlas_textures.h"

#include <unordered_map>
#include <vector>

#include "engine/render/texture2d.h"
#include "engine/text/glyph_atlas.h"

namespace engine {

namespace {
struct Entry {
    std::weak_ptr<GlyphAtlas> atlas;
    std::vector<std::shared_ptr<Texture2D>> pages;
    uint64_t version = 0;
};

std::unordered_map<const GlyphAtlas*, Entry>& Entries() {
    static std::unordered_map<const GlyphAtlas*, Entry> entries;
    return entries;
}

void Sync(const GlyphAtlas& atlas, Entry& e) {
    // A page is uploaded again for a new device: its texture keeps no copy of the pixels,
    // the atlas has them.
    bool onDevice = true;
    for (const auto& tex : e.pages) onDevice = onDevice && tex && tex->isOnCurrentDevice();
    // A fresh entry has version 0 but no pages, so the page count forces its first upload even if
    // the atlas is at version 0.
    if (e.version == atlas.version() && static_cast<int>(e.pages.size()) == atlas.pageCount() &&
        onDevice)
        return;
    e.pages.resize(atlas.pageCount());
    for (int p = 0; p < atlas.pageCount(); ++p) {
        const int w = atlas.width(p), h = atlas.height(p);
        auto& tex = e.pages[p];
        if (!tex) {
            tex = std::make_shared<Texture2D>(w, h, TextureFormat::Alpha8);
            tex->SetName("Glyph atlas page " + std::to_string(p));
        } else if (tex->width() != w || tex->height() != h) {
            // Resizing in place keeps the same Texture2D object, so pointers handed out earlier by
            // Page see the grown page.
            tex->Resize(w, h, TextureFormat::Alpha8, false);
        }
        // Row 0 of the page is sampled at v = 0, as is row 0 of a texture: no flip.
        tex->UploadRawTextureData(
            {atlas.pixels(p), static_cast<size_t>(w) * static_cast<size_t>(h)});
    }
    e.version = atlas.version();
}
}  // namespace

std::shared_ptr<Texture2D> AtlasTextures::Page(const std::shared_ptr<GlyphAtlas>& atlas, int page) {
    if (!atlas || page < 0 || page >= atlas->pageCount()) return nullptr;
    Entry& e = Entries()[atlas.get()];
    // A new atlas may reuse a dead one's address; the weak pointer then differs and the old
    // textures are dropped.
    if (e.atlas.lock() != atlas) e = Entry{atlas, {}, 0};
    Sync(*atlas, e);
    return e.pages[page];
}

void AtlasTextures::SyncAll() {
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();) {
        auto atlas = it->second.atlas.lock();
        if (!atlas) {
            it = entries.erase(it);
            continue;
        }
        Sync(*atlas, it->second);
        ++it;
    }
}

uint64_t AtlasTextures::GenerationSum() {
    uint64_t sum = 0;
    // Dead atlases add nothing, so the sum can also fall.
    for (const auto& [key, e] : Entries())
        if (auto a = e.atlas.lock()) sum += a->generation();
    return sum;
}

}  // namespace engine
