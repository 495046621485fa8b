// Lays UTF-8 text out in a rectangle as glyph quads: shaped with HarfBuzz (the font's
// kerning and ligatures), explicit and automatic line breaks (found by ICU: Latin at spaces,
// Japanese between phrases, between characters inside a phrase wider than the line),
// alignment and overflow. A word wider than the line breaks between characters, keeping
// closing marks off the start of a line where it can, so every line still fits the rect.
//
// Coordinates: quads are in the same local space as `settings.rect`, y up; pass
// Rect(0, 0, w, h) to get them relative to the rect's bottom-left corner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/line_breaker.h"
#include "engine/text/text_shaper.h"

namespace engine {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };
/// Wrap breaks lines at the rect's width (wrapping on); Overflow keeps each paragraph on
/// one line (wrapping off).
enum class HorizontalOverflow { Wrap, Overflow };
/// Truncate hides lines that do not fit entirely in the rect's height (a rect lower than
/// one line shows nothing); Overflow shows them all.
enum class VerticalOverflow { Truncate, Overflow };

/// How to lay a text out.
struct TextLayoutSettings {
    /// Em size in the rect's units; the atlas's metrics are scaled to it.
    float fontSize = 14;
    Rect rect{0, 0, 100, 100};
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    /// Multiplies the face's baseline-to-baseline distance.
    float lineSpacing = 1;
};

/// One glyph to draw: a rect in layout space and the matching part of an atlas page. With
/// an Sdf atlas the rect includes the field's margin around the ink.
struct GlyphQuad {
    /// Corners in layout space, y up (min is bottom-left).
    Vector2 min, max;
    /// Normalised texture coordinates; v = 0 is row 0 of the page's pixels(). The quad's
    /// top edge (max.y) samples uvTopLeft.y, its bottom edge uvBottomRight.y.
    Vector2 uvTopLeft, uvBottomRight;
    int page = 0;
    int line = 0;
    /// The first character the glyph stands for (a ligature stands for several).
    char32_t codepoint = 0;
    uint32_t glyph = 0;
};

/// What a layout produced.
struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    /// Lines after explicit and automatic breaks, and how many of them are shown.
    int lineCount = 0;
    int visibleLineCount = 0;
    /// Widest paragraph without wrapping, and the height of every line as wrapped.
    float preferredWidth = 0;
    float preferredHeight = 0;
    /// The atlas generation the uvs were computed for; lay out again when it changes.
    uint64_t atlasGeneration = 0;
};

/// Text layout with scratch buffers reused between calls. Main thread only (it adds
/// glyphs to the atlas).
class TextLayout {
public:
    /// Characters laid out at most: a longer text is cut there, with a log line, so that a
    /// label's layout and mesh stay bounded whatever it is given.
    static constexpr size_t kMaxCharacters = 16384;
    /// The start of `utf8` that a layout reads: the bytes of its first kMaxCharacters
    /// characters, and never more than four bytes for each.
    static std::string_view LaidOutPart(std::string_view utf8);

    /// Lays `utf8` out into `out` (replacing its contents, keeping its capacity). Invalid
    /// UTF-8 shows as U+FFFD; characters the font lacks show its .notdef glyph; only the
    /// first kMaxCharacters characters are laid out.
    void Layout(std::string_view utf8, GlyphAtlas& atlas, const TextLayoutSettings& settings,
                TextLayoutResult& out);
    /// As above, returning a fresh result.
    TextLayoutResult Layout(std::string_view utf8, GlyphAtlas& atlas,
                            const TextLayoutSettings& settings);

private:
    struct Glyph {
        char32_t codepoint;  // first character of the glyph's cluster
        uint32_t glyph;
        float advance;           // shaped: kerning with the next glyph included
        float offsetX, offsetY;  // from the pen
        float inkRight;          // right edge of the drawn pixels from the pen
        bool space;
        bool clusterStart;  // lines start only where a cluster does
        BreakKind breakBefore;
        const AtlasGlyph* atlasGlyph;  // null when there is nothing to draw
    };
    struct Line {
        size_t begin, end;  // indices into glyphs_
        float width;        // without trailing spaces
    };

    void AddParagraph(const Font& font, GlyphAtlas& atlas, float size);
    void FindBreaks(size_t begin);
    void BreakParagraph(size_t begin, size_t end, float maxWidth);
    size_t BreakInsideWord(size_t lineStart, size_t overflowAt, size_t end) const;
    float MeasureLine(size_t begin, size_t end) const;

    std::u32string codepoints_;
    std::u32string paragraph_;  // the paragraph being added, without control characters
    std::vector<ShapedGlyph> shaped_;
    std::vector<BreakKind> breaks_;
    std::vector<Glyph> glyphs_;
    std::vector<Line> lines_;
    TextShaper shaper_;
};

}  // namespace engine
