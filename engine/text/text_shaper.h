// Turns a paragraph's characters into positioned glyphs with HarfBuzz, so that the font's
// own kerning, ligatures and mark placement apply. Text is shaped left to right in runs of
// one script each (a font keeps its Latin kerning under the Latin script, for example);
// kanji and kana share their runs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct hb_buffer_t;

namespace engine {

class Font;

/// One glyph of shaped text, in pixels at the size it was shaped for.
struct ShapedGlyph {
    uint32_t glyph = 0;
    /// Index of the first character of the glyph's cluster in the shaped text: a ligature
    /// and the marks on a base share their cluster. Clusters never decrease.
    uint32_t cluster = 0;
    /// Pen advance after this glyph, kerning with the next glyph included.
    float advance = 0;
    /// Where the glyph sits from the pen (marks are moved onto their base), y up.
    float offsetX = 0, offsetY = 0;
};

/// Shapes text with a reusable HarfBuzz buffer. Main thread only, like the fonts it uses.
class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    /// Shapes `text` in `font` at `pixelSize` (the em size), appending its glyphs to `out`
    /// in visual order. A font HarfBuzz cannot read gets one glyph per character with its
    /// plain advance instead.
    void Shape(const Font& font, std::u32string_view text, float pixelSize,
               std::vector<ShapedGlyph>& out);

private:
    hb_buffer_t* buffer_;
};

}  // namespace engine
