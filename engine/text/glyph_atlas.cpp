/*
 * Renders glyphs of one font on demand, packs them into pages and remembers where each one went.
 * Glyph is the route in: it returns a known entry, or renders through Render, finds room with
 * Place, enlarges the last page with Grow or adds a page, then copies the pixels. Glyphs that fail
 * are remembered too and are not tried again. New pixels and growth raise version_, and growth
 * also raises generation_, which is how users of the pages can tell that pixels or uvs are out of
 * date.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/core/log.h"
#include "engine/text/signed_distance_field.h"

namespace engine {
namespace {

// Sdf glyphs are rasterised at twice the base size: the binary edge then sits within a
// quarter of a base pixel, below what the field's bilinear sampling shows.
constexpr int kSdfSupersample = 2;

}  // namespace

// A size of 0 becomes 1 and 600 becomes 512. The first page is made even without a font, so pages_
// is never empty and pages_.back() in Glyph is valid.
GlyphAtlas::GlyphAtlas(std::shared_ptr<Font> font, int pixelSize, GlyphAtlasMode mode)
    : font_(std::move(font)), mode_(mode), pixelSize_(std::clamp(pixelSize, 1, 512)) {
    if (pixelSize != pixelSize_)
        LogError("GlyphAtlas::GlyphAtlas(): pixel size " + std::to_string(pixelSize) +
                 " clamped to " + std::to_string(pixelSize_));
    if (!font_) LogError("GlyphAtlas::GlyphAtlas(): font is null; the atlas stays empty");
    Page first;
    first.width = kInitialPageWidth;
    first.height = kInitialPageHeight;
    first.pixels.assign(static_cast<size_t>(kInitialPageWidth) * kInitialPageHeight, 0);
    pages_.push_back(std::move(first));
}

std::shared_ptr<GlyphAtlas> GlyphAtlas::Shared(const std::shared_ptr<Font>& font, int pixelSize,
                                               GlyphAtlasMode mode) {
    if (!font) {
        LogError("GlyphAtlas::Shared(): font is null");
        return nullptr;
    }
    // Set before the key is built, so Sdf requests for 16 and 40 pixels share one atlas.
    if (mode == GlyphAtlasMode::Sdf) pixelSize = kSdfBaseSize;
    // Fonts live for the process (Font caches them), so the raw pointer is a stable key.
    static std::map<std::tuple<const Font*, int, GlyphAtlasMode>, std::shared_ptr<GlyphAtlas>>
        atlases;
    auto& slot = atlases[{font.get(), pixelSize, mode}];
    if (!slot) slot = std::make_shared<GlyphAtlas>(font, pixelSize, mode);
    return slot;
}

const uint8_t* GlyphAtlas::pixels(int page) const {
    if (page < 0 || page >= pageCount()) {
        LogError("GlyphAtlas::pixels(): no page " + std::to_string(page));
        return nullptr;
    }
    return pages_[static_cast<size_t>(page)].pixels.data();
}

int GlyphAtlas::width(int page) const {
    return page >= 0 && page < pageCount() ? pages_[static_cast<size_t>(page)].width : 0;
}

int GlyphAtlas::height(int page) const {
    return page >= 0 && page < pageCount() ? pages_[static_cast<size_t>(page)].height : 0;
}

const AtlasGlyph* GlyphAtlas::Find(uint32_t glyphIndex) const {
    auto it = glyphs_.find(glyphIndex);
    return it == glyphs_.end() ? nullptr : &it->second;
}

// Needs a font, which Glyph checks first. At pixelSize_ 32, an Sdf glyph is rasterised unhinted at
// 64 and given a spread of 8 * 32 / 64 = 4.
std::optional<GlyphBitmap> GlyphAtlas::Render(uint32_t glyphIndex) const {
    if (mode_ == GlyphAtlasMode::Alpha) return font_->RenderGlyph(glyphIndex, pixelSize_, true);
    // FreeType's own SDF renderer gives the same field but took 7 ms a CJK glyph against
    // well under 1 ms for coverage plus OpenCV's exact distance transform.
    auto coverage = font_->RenderGlyph(glyphIndex, pixelSize_ * kSdfSupersample, false);
    if (!coverage) return std::nullopt;
    return BuildSignedDistanceField(*coverage, kSdfSupersample, spread());
}

// The returned pointer stays valid as more glyphs are added: unordered_map does not move its
// elements, and nothing here erases them. Blank glyphs are stored too, with their advance but no
// place on a page.
const AtlasGlyph* GlyphAtlas::Glyph(uint32_t glyphIndex) {
    if (auto it = glyphs_.find(glyphIndex); it != glyphs_.end()) return &it->second;
    if (!font_ || failed_.count(glyphIndex)) return nullptr;
    auto bitmap = Render(glyphIndex);
    if (!bitmap) {
        failed_[glyphIndex] = true;
        LogWarning("GlyphAtlas::Glyph(): FreeType cannot render glyph " +
                   std::to_string(glyphIndex) + " of '" + font_->familyName() + "'");
        return nullptr;
    }
    AtlasGlyph glyph;
    glyph.bearingX = static_cast<float>(bitmap->left);
    glyph.bearingY = static_cast<float>(bitmap->top);
    glyph.advance = font_->Advance(glyphIndex, static_cast<float>(pixelSize_));
    if (bitmap->width > 0 && bitmap->height > 0) {
        // A 30 x 40 bitmap takes a 32 x 42 cell and starts one pixel in, so neighbours are two
        // empty pixels apart.
        const int cellW = bitmap->width + 2 * kPadding;
        const int cellH = bitmap->height + 2 * kPadding;
        if (cellW > kMaxPageSize || cellH > kMaxPageSize) {
            failed_[glyphIndex] = true;
            LogWarning("GlyphAtlas::Glyph(): glyph " + std::to_string(glyphIndex) +
                       " is larger than a page");
            return nullptr;
        }
        int page = -1, x = 0, y = 0;
        for (size_t p = 0; p < pages_.size() && page < 0; ++p)
            if (Place(pages_[p], cellW, cellH, x, y)) page = static_cast<int>(p);
        // Only the last page can still grow, since a page is added only after the one before it
        // has reached kMaxPageSize. Growing repeats until the cell fits or the limit is reached.
        while (page < 0 && pages_.back().height < kMaxPageSize) {
            Grow(pages_.back());
            if (Place(pages_.back(), cellW, cellH, x, y)) page = pageCount() - 1;
        }
        if (page < 0) {
            Page extra;
            extra.width = extra.height = kMaxPageSize;
            extra.pixels.assign(static_cast<size_t>(kMaxPageSize) * kMaxPageSize, 0);
            pages_.push_back(std::move(extra));
            // Cannot fail: the page is empty and the cell was checked against kMaxPageSize above.
            Place(pages_.back(), cellW, cellH, x, y);
            page = pageCount() - 1;
        }
        // Taken only now, because push_back may move the pages.
        Page& target = pages_[static_cast<size_t>(page)];
        glyph.page = page;
        glyph.x = x + kPadding;
        glyph.y = y + kPadding;
        glyph.width = bitmap->width;
        glyph.height = bitmap->height;
        for (int row = 0; row < glyph.height; ++row) {
            std::memcpy(
                target.pixels.data() +
                    static_cast<size_t>(glyph.y + row) * static_cast<size_t>(target.width) +
                    static_cast<size_t>(glyph.x),
                bitmap->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width),
                static_cast<size_t>(glyph.width));
        }
        ++version_;
    }
    return &glyphs_.emplace(glyphIndex, glyph).first->second;
}

// Sets x and y only on success. For a cell 20 high, a shelf of 24 is used at once, as the limit is
// 20 + 10 = 30; with only a shelf of 40, a new one is opened if the page has height left.
bool GlyphAtlas::Place(Page& page, int w, int h, int& x, int& y) {
    // Best-fitting shelf by height among those with room; a shelf much taller than the
    // glyph is only used when no new shelf fits, so that rows stay dense.
    Shelf* best = nullptr;
    for (Shelf& shelf : page.shelves) {
        if (shelf.height < h || shelf.used + w > page.width) continue;
        if (!best || shelf.height < best->height) best = &shelf;
    }
    const bool roomForShelf = page.nextShelfY + h <= page.height;
    if (best && (best->height <= h + h / 2 || !roomForShelf)) {
        x = best->used;
        y = best->y;
        best->used += w;
        return true;
    }
    if (!roomForShelf || w > page.width) return false;
    page.shelves.push_back(Shelf{page.nextShelfY, h, w});
    x = 0;
    y = page.nextShelfY;
    page.nextShelfY += h;
    return true;
}

void GlyphAtlas::Grow(Page& page) {
    ++version_;
    ++generation_;
    if (page.height < page.width) {  // taller first: the rows already there stay as they are
        page.height = std::min(page.height * 2, page.width);
        // The width is unchanged, so old rows keep their offsets and zeroed ones are appended.
        page.pixels.resize(static_cast<size_t>(page.width) * static_cast<size_t>(page.height), 0);
        return;
    }
    // The page is square by now, so both sides double, 512 to 1024 to 2048. A wider page changes
    // the offset of the rows after the first, hence the copy row by row; shelves are kept and gain
    // room on the right.
    const int newSize = std::min(page.width * 2, kMaxPageSize);
    std::vector<uint8_t> grown(static_cast<size_t>(newSize) * static_cast<size_t>(newSize), 0);
    for (int row = 0; row < page.height; ++row)
        std::memcpy(grown.data() + static_cast<size_t>(row) * static_cast<size_t>(newSize),
                    page.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(page.width),
                    static_cast<size_t>(page.width));
    page.pixels = std::move(grown);
    page.width = page.height = newSize;
}

}  // namespace engine
