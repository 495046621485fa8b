// Glyph bitmaps of one font at one size, packed on demand into single-channel pages that
// the renderer uploads as textures whenever version() changes.
//
// Packing: rows of glyphs ("shelves") on a page that starts at 512 x 64 and grows in place
// when full: in height up to 512 x 512 (most texts, a few dozen glyphs, stay far below it),
// then both ways (1024, then 2048); growing copies the old pixels into the top-left corner,
// so a glyph never moves in pixels, but its normalised uv does, and generation() changes.
// When the 2048 page is full a new 2048 x 2048 page is added; glyphs already placed stay on
// theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/text/font.h"

namespace engine {

/// What the pages hold: anti-aliased coverage, or a signed distance field (127.5 on the
/// outline, higher inside) that any display size can sample.
enum class GlyphAtlasMode { Alpha, Sdf };

/// Where one glyph sits in the atlas and how to place it, in pixels at the atlas size.
struct AtlasGlyph {
    int page = 0;
    /// Pixel rect on the page; row y is `y` rows from the first row of pixels().
    int x = 0, y = 0, width = 0, height = 0;
    /// From the pen position to the bitmap's left edge (x) and up to its top edge (y).
    float bearingX = 0, bearingY = 0;
    /// Horizontal advance at the atlas size.
    float advance = 0;
    /// False for blank glyphs (space): nothing to draw.
    bool HasPixels() const { return width > 0 && height > 0; }
};

/// The glyph atlas of one (font, size, mode). Main thread only.
class GlyphAtlas {
public:
    /// A first page's size: as wide as a square page of 512, and only a shelf or so tall.
    static constexpr int kInitialPageWidth = 512;
    static constexpr int kInitialPageHeight = 64;
    static constexpr int kMaxPageSize = 2048;
    /// Empty pixels kept around each glyph so that bilinear sampling never bleeds.
    static constexpr int kPadding = 1;
    /// Size at which Sdf atlases render, whatever size the text is shown at.
    static constexpr int kSdfBaseSize = 64;
    /// Distance, in pixels at the base size, covered by the field on each side of an outline.
    static constexpr int kSdfSpread = 8;

    /// An atlas rendering at `pixelSize` (Alpha) or at `pixelSize` as the base size (Sdf).
    GlyphAtlas(std::shared_ptr<Font> font, int pixelSize, GlyphAtlasMode mode);
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// The atlas shared by every label using this font, size and mode; Sdf ignores
    /// `pixelSize` and uses kSdfBaseSize. Null (logged) for a null font.
    static std::shared_ptr<GlyphAtlas> Shared(const std::shared_ptr<Font>& font, int pixelSize,
                                              GlyphAtlasMode mode);

    /// The glyph, rendered and packed first if needed. Null only if FreeType cannot render
    /// it (logged once); a missing character's .notdef glyph renders like any other.
    const AtlasGlyph* Glyph(uint32_t glyphIndex);
    /// The glyph if it is already in the atlas, without adding it.
    const AtlasGlyph* Find(uint32_t glyphIndex) const;

    const std::shared_ptr<Font>& font() const { return font_; }
    GlyphAtlasMode mode() const { return mode_; }
    /// Em size in pixels that the pages are rendered at.
    int pixelSize() const { return pixelSize_; }
    /// Field margin in atlas pixels (0 for Alpha).
    int spread() const {
        return mode_ == GlyphAtlasMode::Sdf ? kSdfSpread * pixelSize_ / kSdfBaseSize : 0;
    }

    int pageCount() const { return static_cast<int>(pages_.size()); }
    /// Page pixels, one byte each, width() * height(), row 0 first.
    const uint8_t* pixels(int page = 0) const;
    int width(int page = 0) const;
    int height(int page = 0) const;
    /// Changes whenever any page's pixels or size change: re-upload then.
    uint64_t version() const { return version_; }
    /// Changes when a page grows, which changes normalised uvs: lay text out again then.
    uint64_t generation() const { return generation_; }
    size_t glyphCount() const { return glyphs_.size(); }

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Page {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
    };

    bool Place(Page& page, int w, int h, int& x, int& y);
    void Grow(Page& page);
    std::optional<GlyphBitmap> Render(uint32_t glyphIndex) const;

    std::shared_ptr<Font> font_;
    GlyphAtlasMode mode_;
    int pixelSize_;
    std::vector<Page> pages_;
    std::unordered_map<uint32_t, AtlasGlyph> glyphs_;
    std::unordered_map<uint32_t, bool> failed_;
    uint64_t version_ = 1;
    uint64_t generation_ = 1;
};

}  // namespace engine
