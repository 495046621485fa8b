/*
 * Checks how glyphs are rendered into atlas pages on demand, packed with padding and found again,
 * both as plain coverage and as distance fields. Glyph() adds a glyph that is not yet held, while
 * Find() only looks; the entry they return gives the page and rectangle where the glyph's bytes
 * lie. One helper fills an atlas and proves that no padded rectangles overlap, which serves the
 * tests of growth in place and of overflow into a second page. Others follow the version counter,
 * the glyph metrics and the sharing of atlases.
 */
#include "engine/text/glyph_atlas.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// Null when the family is not installed, so tests assert on the result before building an atlas
// from it.
std::shared_ptr<Font> Noto() {
    return Font::Find("Noto Sans CJK JP");
}

// Takes gx and gy from the glyph's own top-left corner and does no bounds check. For a glyph at
// (10, 3) on a page 256 wide, pixel (2, 1) is byte (3 + 1) * 256 + 12 = 1036. The width is read
// anew on each call because a page that grows gets longer rows.
uint8_t PixelAt(const GlyphAtlas& atlas, const AtlasGlyph& g, int gx, int gy) {
    return atlas.pixels(
        g.page)[static_cast<size_t>(g.y + gy) * static_cast<size_t>(atlas.width(g.page)) +
                static_cast<size_t>(g.x + gx)];
}

// Copies the glyph row by row without the page's row length, so copies taken before and after a
// page grows can be compared directly.
std::vector<uint8_t> CopyGlyph(const GlyphAtlas& atlas, const AtlasGlyph& g) {
    std::vector<uint8_t> out;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) out.push_back(PixelAt(atlas, g, x, y));
    return out;
}

// Adds `count` distinct kanji and checks that each lies on its page without overlapping any
// other glyph or its padding.
void AddKanjiAndCheckPacking(GlyphAtlas& atlas, int count) {
    auto font = atlas.font();
    std::vector<uint32_t> glyphs;
    // Starts at the first CJK unified ideograph and passes over characters the font lacks and
    // glyphs already held, so exactly `count` new glyphs are added. The loop ends only at that
    // number, so `count` must stay within what the font offers.
    for (char32_t c = 0x4E00; static_cast<int>(glyphs.size()) < count; ++c) {
        const uint32_t g = font->GlyphIndex(c);
        if (g != Font::kNotDefGlyph && !atlas.Find(g)) {
            // A failed ASSERT returns from this helper only, and the calling test goes on; ASSERT
            // also needs the function to return void.
            ASSERT_NE(atlas.Glyph(g), nullptr);
            glyphs.push_back(g);
        }
    }
    // Built only after the last glyph is in, because adding glyphs can enlarge a page or open
    // another one.
    std::vector<std::vector<uint8_t>> used(static_cast<size_t>(atlas.pageCount()));
    for (int p = 0; p < atlas.pageCount(); ++p)
        used[static_cast<size_t>(p)].assign(
            static_cast<size_t>(atlas.width(p)) * static_cast<size_t>(atlas.height(p)), 0);
    for (uint32_t glyph : glyphs) {
        const AtlasGlyph* g = atlas.Find(glyph);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->HasPixels());
        const int w = atlas.width(g->page), h = atlas.height(g->page);
        ASSERT_GE(g->x - GlyphAtlas::kPadding, 0);
        ASSERT_GE(g->y - GlyphAtlas::kPadding, 0);
        ASSERT_LE(g->x + g->width + GlyphAtlas::kPadding, w);
        ASSERT_LE(g->y + g->height + GlyphAtlas::kPadding, h);
        auto& grid = used[static_cast<size_t>(g->page)];
        // Each glyph claims its rectangle widened by the padding on all sides. With a padding of
        // 1, a glyph 10 wide at x = 5 would claim columns 4 to 15. As the claims may not meet, the
        // rectangles of two neighbours lie at least twice the padding apart.
        for (int y = g->y - GlyphAtlas::kPadding; y < g->y + g->height + GlyphAtlas::kPadding; ++y)
            for (int x = g->x - GlyphAtlas::kPadding; x < g->x + g->width + GlyphAtlas::kPadding;
                 ++x) {
                uint8_t& cell =
                    grid[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                ASSERT_EQ(cell, 0) << "glyph " << glyph << " overlaps another at " << x << "," << y;
                cell = 1;
            }
    }
}

TEST(GlyphAtlasTest, StartsOneShelfTallAndGrowsInPlaceKeepingGlyphPixels) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(font, 40, GlyphAtlasMode::Alpha);
    EXPECT_EQ(atlas.width(), GlyphAtlas::kInitialPageWidth);
    EXPECT_EQ(atlas.height(), GlyphAtlas::kInitialPageHeight);
    // The entry is copied, not kept as a pointer, so that the old position is still at hand after
    // the atlas has grown.
    const AtlasGlyph first = *atlas.Glyph(font->GlyphIndex(U'\u3042'));
    const std::vector<uint8_t> before = CopyGlyph(atlas, first);
    const uint64_t generation = atlas.generation();

    AddKanjiAndCheckPacking(atlas, 800);

    EXPECT_GT(atlas.width(), GlyphAtlas::kInitialPageWidth);
    EXPECT_EQ(atlas.height(), atlas.width());  // taller first, then both ways
    EXPECT_LE(atlas.width(), GlyphAtlas::kMaxPageSize);
    EXPECT_EQ(atlas.pageCount(), 1);
    EXPECT_NE(atlas.generation(), generation);
    const AtlasGlyph* again = atlas.Find(font->GlyphIndex(U'\u3042'));
    ASSERT_NE(again, nullptr);
    // Growth must not move a glyph: the position stays and only the length of the page's rows
    // changes.
    EXPECT_EQ(again->x, first.x);
    EXPECT_EQ(again->y, first.y);
    EXPECT_EQ(CopyGlyph(atlas, *again), before);
    // The 800 kanji and the one kana added first.
    EXPECT_EQ(atlas.glyphCount(), 801u);
}

TEST(GlyphAtlasTest, FullLargestPageOverflowsIntoANewPage) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    // 64 px fields with their spread need about 80 x 80 pixels each: 800 do not fit in 2048^2.
    GlyphAtlas atlas(font, GlyphAtlas::kSdfBaseSize, GlyphAtlasMode::Sdf);
    // At about 80 pixels a side, 2048 holds 25 fields in a row and 25 rows, 625 in all, which
    // leaves some 175 for the next page.
    AddKanjiAndCheckPacking(atlas, 800);
    EXPECT_EQ(atlas.width(0), GlyphAtlas::kMaxPageSize);
    // Asserted, not just expected, because the lines below read page 1.
    ASSERT_GE(atlas.pageCount(), 2);
    EXPECT_EQ(atlas.width(1), GlyphAtlas::kMaxPageSize);
    EXPECT_EQ(atlas.height(1), GlyphAtlas::kMaxPageSize);
}

TEST(GlyphAtlasTest, VersionChangesOnlyWhenPixelsChange) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(font, 24, GlyphAtlasMode::Alpha);
    const uint64_t v0 = atlas.version();
    const AtlasGlyph* a = atlas.Glyph(font->GlyphIndex(U'a'));
    ASSERT_NE(a, nullptr);
    const uint64_t v1 = atlas.version();
    // Only inequality is checked, so nothing here depends on how far the counter moves.
    EXPECT_NE(v1, v0);
    EXPECT_EQ(atlas.Glyph(font->GlyphIndex(U'a')), a);
    const AtlasGlyph* space = atlas.Glyph(font->GlyphIndex(U' '));
    ASSERT_NE(space, nullptr);
    EXPECT_FALSE(space->HasPixels());
    EXPECT_GT(space->advance, 0);
    // Covers both calls since v1: asking again for 'a', and adding a space, which gets an entry
    // with an advance but no pixels.
    EXPECT_EQ(atlas.version(), v1);
    atlas.Glyph(font->GlyphIndex(U'\u6F22'));
    EXPECT_NE(atlas.version(), v1);
}

TEST(GlyphAtlasTest, AlphaGlyphHasFullCoverageInsideAndMetricsAtAtlasSize) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(font, 48, GlyphAtlasMode::Alpha);
    const AtlasGlyph* g = atlas.Glyph(font->GlyphIndex(U'I'));
    ASSERT_NE(g, nullptr);
    // The stem of a sans-serif 'I' runs through the middle of its box, so this pixel is fully
    // covered.
    EXPECT_EQ(PixelAt(atlas, *g, g->width / 2, g->height / 2), 255);
    // 'I' stands on the baseline and reaches about cap height.
    EXPECT_NEAR(g->bearingY - static_cast<float>(g->height), 0.0f, 1.0f);
    // Between 28.8 and 38.4 pixels at this size.
    EXPECT_GT(g->bearingY, 48 * 0.6f);
    EXPECT_LT(g->bearingY, 48 * 0.8f);
    EXPECT_FLOAT_EQ(g->advance, font->Advance(font->GlyphIndex(U'I'), 48));
}

TEST(GlyphAtlasTest, SdfIsAboveHalfInsideAGlyphAndBelowOutside) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(font, GlyphAtlas::kSdfBaseSize, GlyphAtlasMode::Sdf);
    const AtlasGlyph* g = atlas.Glyph(font->GlyphIndex(U'I'));
    ASSERT_NE(g, nullptr);
    // Compare against the coverage of the same glyph at the same size, placed by bearings.
    auto coverage = font->RenderGlyph(font->GlyphIndex(U'I'), GlyphAtlas::kSdfBaseSize, false);
    ASSERT_TRUE(coverage.has_value());
    const int spread = atlas.spread();
    EXPECT_EQ(spread, GlyphAtlas::kSdfSpread);
    // The field reaches `spread` pixels beyond the ink on both sides, hence twice the spread.
    EXPECT_GE(g->width, coverage->width + 2 * spread);
    int inside = 0, outside = 0;
    for (int y = 0; y < g->height; ++y) {
        for (int x = 0; x < g->width; ++x) {
            // Maps a field pixel to the coverage bitmap through the glyph origin they share. With
            // bearingX -5 and left 3, field column 8 is 8 - 5 - 3 = 0, the bitmap's first column.
            // Rows count down while bearings count up, so the signs are reversed: with bearingY 55
            // and top 47, row 8 is 8 - 55 + 47 = 0.
            const int cx = x + static_cast<int>(g->bearingX) - coverage->left;
            const int cy = y - static_cast<int>(g->bearingY) + coverage->top;
            const bool inBitmap =
                cx >= 0 && cy >= 0 && cx < coverage->width && cy < coverage->height;
            const int c =
                inBitmap ? coverage->pixels[static_cast<size_t>(cy * coverage->width + cx)] : 0;
            const int v = PixelAt(atlas, *g, x, y);
            // Partly covered pixels are left unchecked: the outline runs through them, so their
            // value may fall on either side of the middle.
            if (c == 255) {
                EXPECT_GT(v, 128) << x << "," << y;
                ++inside;
            } else if (c == 0) {
                // Pixels next to the edge may be partly covered at the finer render.
                bool nearEdge = false;
                // Looks at the pixel and its eight neighbours; those outside the bitmap count as
                // uncovered.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx >= 0 && ny >= 0 && nx < coverage->width && ny < coverage->height &&
                            coverage->pixels[static_cast<size_t>(ny * coverage->width + nx)] > 0)
                            nearEdge = true;
                    }
                if (!nearEdge) {
                    EXPECT_LT(v, 127) << x << "," << y;
                    ++outside;
                }
            }
        }
    }
    // Without these floors a wrong offset or an empty glyph could leave almost nothing compared
    // and the test would still pass.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
    // The field falls off with distance: the far corner is `spread` pixels from the ink.
    EXPECT_EQ(PixelAt(atlas, *g, 0, 0), 0);
}

TEST(GlyphAtlasTest, MissingCharacterUsesNotDefWithoutCrashing) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    for (GlyphAtlasMode mode : {GlyphAtlasMode::Alpha, GlyphAtlasMode::Sdf}) {
        GlyphAtlas atlas(font, 32, mode);
        // U+10FFFD is the last private-use code point, which the font is expected not to map.
        const uint32_t glyph = font->GlyphIndex(U'\U0010FFFD');
        EXPECT_EQ(glyph, Font::kNotDefGlyph);
        const AtlasGlyph* g = atlas.Glyph(glyph);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->HasPixels());
    }
}

TEST(GlyphAtlasTest, SharedAtlasIsOnePerFontSizeAndMode) {
    auto font = Noto();
    ASSERT_NE(font, nullptr);
    auto a = GlyphAtlas::Shared(font, 20, GlyphAtlasMode::Alpha);
    ASSERT_NE(a, nullptr);
    // `a` is still held here, so an equal pointer means the same live atlas and not a new one at a
    // reused address.
    EXPECT_EQ(GlyphAtlas::Shared(font, 20, GlyphAtlasMode::Alpha), a);
    EXPECT_NE(GlyphAtlas::Shared(font, 21, GlyphAtlasMode::Alpha), a);
    auto sdf = GlyphAtlas::Shared(font, 20, GlyphAtlasMode::Sdf);
    ASSERT_NE(sdf, nullptr);
    EXPECT_EQ(sdf->pixelSize(), GlyphAtlas::kSdfBaseSize);
    // The requested size plays no part in this mode: 20 and 90 both lead to the one atlas at the
    // base size.
    EXPECT_EQ(GlyphAtlas::Shared(font, 90, GlyphAtlasMode::Sdf), sdf);
    LogCapture cap;
    EXPECT_EQ(GlyphAtlas::Shared(nullptr, 20, GlyphAtlasMode::Alpha), nullptr);
    EXPECT_TRUE(cap.Contains("GlyphAtlas::Shared(): font is null"));
}

}  // namespace
}  // namespace engine
