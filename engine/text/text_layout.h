// Lays UTF-8 text out in a rectangle as glyph quads: explicit and automatic line breaks
// (Latin at spaces, CJK between characters with line-start rules), alignment and overflow.
// A closing mark that would start a line takes the character before it along to the next
// line, so every line still fits the rect.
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
    char32_t codepoint = 0;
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
    struct Char {
        char32_t codepoint;
        uint32_t glyph;
        float advance;
        float kerning;   // with the previous character of the paragraph
        float inkRight;  // right edge of the drawn pixels from the pen, when past the advance
        bool space;
        const AtlasGlyph* atlasGlyph;  // null when there is nothing to draw
    };
    struct Line {
        size_t begin, end;  // indices into chars_
        float width;        // without trailing spaces
    };

    void BreakParagraph(size_t begin, size_t end, float maxWidth, bool wrap);
    float MeasureLine(size_t begin, size_t end) const;

    std::u32string codepoints_;
    std::vector<Char> chars_;
    std::vector<Line> lines_;
};

}  // namespace engine
