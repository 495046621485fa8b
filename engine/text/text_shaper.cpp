#include "engine/text/text_shaper.h"

#include <hb.h>

#include "engine/text/font.h"

namespace engine {
namespace {

// Spaces, digits, punctuation and marks belong to no script of their own: they join the
// run around them rather than splitting it.
bool OwnsScript(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN && script != HB_SCRIPT_INVALID;
}

// Japanese mixes kanji and both kana in every sentence, and fonts shape them alike: one run
// holds them all rather than one run (and one shaping call) per change of script.
bool IsJapaneseScript(hb_script_t script) {
    return script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA;
}

bool SameRun(hb_script_t run, hb_script_t script) {
    return script == run || (IsJapaneseScript(run) && IsJapaneseScript(script));
}

void ShapeRun(hb_font_t* font, hb_buffer_t* buffer, std::u32string_view text, size_t begin,
              size_t end, hb_script_t script, float scale, std::vector<ShapedGlyph>& out) {
    hb_buffer_clear_contents(buffer);
    // The whole text goes in as context (for shaping across the run's edges); clusters are
    // indices into it.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(begin),
                        static_cast<int>(end - begin));
    // Left to right only: layout has no bidirectional reordering.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        g.glyph = infos[i].codepoint;
        g.cluster = infos[i].cluster;
        g.advance = static_cast<float>(positions[i].x_advance) * scale;
        g.offsetX = static_cast<float>(positions[i].x_offset) * scale;
        g.offsetY = static_cast<float>(positions[i].y_offset) * scale;
        out.push_back(g);
    }
}

}  // namespace

TextShaper::TextShaper() : buffer_(hb_buffer_create()) {}

TextShaper::~TextShaper() {
    hb_buffer_destroy(buffer_);
}

void TextShaper::Shape(const Font& font, std::u32string_view text, float pixelSize,
                       std::vector<ShapedGlyph>& out) {
    if (text.empty()) return;
    hb_font_t* hb = font.shapingFont();
    if (!hb) {
        for (size_t i = 0; i < text.size(); ++i) {
            ShapedGlyph g;
            g.glyph = font.GlyphIndex(text[i]);
            g.cluster = static_cast<uint32_t>(i);
            g.advance = font.Advance(g.glyph, pixelSize);
            out.push_back(g);
        }
        return;
    }
    const float scale = pixelSize / static_cast<float>(font.unitsPerEm());
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    size_t runStart = 0;
    hb_script_t runScript = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, text[i]);
        if (!OwnsScript(script) || SameRun(runScript, script)) continue;
        // Characters of no script before the first that has one belong to that first run.
        if (OwnsScript(runScript)) {
            ShapeRun(hb, buffer_, text, runStart, i, runScript, scale, out);
            runStart = i;
        }
        runScript = script;
    }
    ShapeRun(hb, buffer_, text, runStart, text.size(), runScript, scale, out);
}

}  // namespace engine
