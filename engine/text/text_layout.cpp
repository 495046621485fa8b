#include "engine/text/text_layout.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/text/utf8.h"

namespace engine {
namespace {

// Slack for comparing widths summed from floats against the rect.
constexpr float kEpsilon = 1e-3f;

bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Scripts written without spaces: a line may break between any two of their characters.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) ||  // radicals, ideographic description
           (c >= 0x3000 && c <= 0x303F) ||  // CJK symbols and punctuation
           (c >= 0x3040 && c <= 0x31FF) ||  // kana, bopomofo, kana extensions
           (c >= 0x3200 && c <= 0x4DBF) ||  // enclosed, compatibility, extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full- and half-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

// Closing brackets, punctuation, small kana and marks that must not begin a line.
bool IsLineStartProhibited(char32_t c) {
    static constexpr std::u32string_view kChars =
        U")]}>.,:;!?%\u00BB\u2019\u201D\u2010\u2013\u2026\u2025"
        U"\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301F\u3005\u303B\u30FC"
        U"\u309D\u309E\u30FD\u30FE\u30FB\u30A0\u301C"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
        U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
        U"\uFF09\uFF3D\uFF5D\uFF60\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF05\uFF5E\uFF64\uFF61"
        U"\uFF63\uFF70";
    return kChars.find(c) != std::u32string_view::npos || (c >= 0x31F0 && c <= 0x31FF);
}

// Opening brackets that must not end a line.
bool IsLineEndProhibited(char32_t c) {
    static constexpr std::u32string_view kChars =
        U"([{<\u00AB\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301D"
        U"\uFF08\uFF3B\uFF5B\uFF5F\uFF62";
    return kChars.find(c) != std::u32string_view::npos;
}

bool CanBreakBefore(char32_t previous, char32_t current) {
    if (IsBreakSpace(current)) return false;  // spaces stay at the end of the line they follow
    if (IsBreakSpace(previous)) return true;
    if (IsLineStartProhibited(current) || IsLineEndProhibited(previous)) return false;
    return IsCjk(previous) || IsCjk(current);
}

}  // namespace

float TextLayout::MeasureLine(size_t begin, size_t end) const {
    while (end > begin && chars_[end - 1].space) --end;
    float width = 0;
    for (size_t i = begin; i < end; ++i)
        width += chars_[i].advance + (i > begin ? chars_[i].kerning : 0.0f);
    // The last glyph's pixels may reach past its advance; count them so that right
    // alignment and wrapping keep them inside the rect.
    if (end > begin) width += std::max(0.0f, chars_[end - 1].inkRight - chars_[end - 1].advance);
    return width;
}

void TextLayout::BreakParagraph(size_t begin, size_t end, float maxWidth, bool wrap) {
    if (!wrap || end - begin <= 1) {
        lines_.push_back(Line{begin, end, MeasureLine(begin, end)});
        return;
    }
    size_t lineStart = begin;
    while (lineStart < end) {
        float x = 0;
        size_t breakAt = end;
        size_t lastBreak = end;  // none yet
        for (size_t i = lineStart; i < end; ++i) {
            const Char& c = chars_[i];
            if (i > lineStart && CanBreakBefore(chars_[i - 1].codepoint, c.codepoint))
                lastBreak = i;
            const float kerning = i > lineStart ? c.kerning : 0.0f;
            const float right = x + kerning + std::max(c.advance, c.inkRight);
            if (!c.space && i > lineStart && right > maxWidth + kEpsilon) {
                if (lastBreak != end) {
                    breakAt = lastBreak;
                } else {
                    // A word wider than the line breaks between characters, still keeping
                    // closing marks off the start of the next line when there is room to.
                    breakAt = i;
                    while (breakAt > lineStart + 1 &&
                           (IsLineStartProhibited(chars_[breakAt].codepoint) ||
                            IsLineEndProhibited(chars_[breakAt - 1].codepoint)))
                        --breakAt;
                }
                break;
            }
            x += kerning + c.advance;
        }
        lines_.push_back(Line{lineStart, breakAt, MeasureLine(lineStart, breakAt)});
        if (breakAt == end) return;
        lineStart = breakAt;
        // Spaces where a line wrapped are swallowed by the break.
        while (lineStart < end && chars_[lineStart].space) ++lineStart;
    }
}

std::string_view TextLayout::LaidOutPart(std::string_view utf8) {
    // Each character takes one to four bytes; every byte that is not a continuation byte
    // starts one (ill-formed bytes included, each of which decodes to one U+FFFD at most).
    const size_t cap = std::min(utf8.size(), 4 * kMaxCharacters);
    size_t characters = 0;
    for (size_t i = 0; i < cap; ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && characters++ == kMaxCharacters)
            return utf8.substr(0, i);
    return utf8.substr(0, cap);
}

TextLayoutResult TextLayout::Layout(std::string_view utf8, GlyphAtlas& atlas,
                                    const TextLayoutSettings& settings) {
    TextLayoutResult result;
    Layout(utf8, atlas, settings, result);
    return result;
}

void TextLayout::Layout(std::string_view utf8, GlyphAtlas& atlas,
                        const TextLayoutSettings& settings, TextLayoutResult& out) {
    out.quads.clear();
    out.lineCount = out.visibleLineCount = 0;
    out.preferredWidth = out.preferredHeight = 0;
    out.atlasGeneration = atlas.generation();
    const Font* font = atlas.font().get();
    if (!font) {
        LogError("TextLayout::Layout(): the atlas has no font");
        return;
    }
    if (!(settings.fontSize > 0)) return;
    const float size = settings.fontSize;

    codepoints_.clear();
    const std::string_view part = LaidOutPart(utf8);
    DecodeUtf8(part, codepoints_);
    if (part.size() < utf8.size() || codepoints_.size() > kMaxCharacters) {
        codepoints_.resize(std::min(codepoints_.size(), kMaxCharacters));
        LogWarning("TextLayout::Layout(): a text of " + std::to_string(utf8.size()) +
                   " bytes is cut to its first " + std::to_string(codepoints_.size()) +
                   " characters");
    }
    chars_.clear();
    lines_.clear();
    if (codepoints_.empty()) return;

    const bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;
    const float maxWidth = std::max(0.0f, settings.rect.width);
    const float spaceAdvance = font->Advance(font->GlyphIndex(U' '), size);
    const bool kerning = font->hasKerning();
    const float scale = size / static_cast<float>(atlas.pixelSize());
    const float margin = static_cast<float>(atlas.spread());
    size_t paragraphStart = 0;
    for (size_t k = 0; k <= codepoints_.size(); ++k) {
        const char32_t c = k < codepoints_.size() ? codepoints_[k] : U'\n';
        if (c == U'\n' || c == 0x2028 || c == 0x2029) {
            BreakParagraph(paragraphStart, chars_.size(), maxWidth, wrap);
            out.preferredWidth =
                std::max(out.preferredWidth, MeasureLine(paragraphStart, chars_.size()));
            paragraphStart = chars_.size();
            continue;
        }
        if (c < 0x20 && c != U'\t') continue;  // other controls (\r among them) take no room
        if (c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        Char ch{c, 0, 0, 0, 0, IsBreakSpace(c), nullptr};
        if (c == U'\t') {
            ch.glyph = font->GlyphIndex(U' ');
            ch.advance = 4 * spaceAdvance;
        } else {
            ch.glyph = font->GlyphIndex(c);
            ch.advance = font->Advance(ch.glyph, size);
        }
        if (!ch.space) {
            // Atlas entries never move in memory, so the pointer stays good for this call.
            const AtlasGlyph* g = atlas.Glyph(ch.glyph);
            if (g && g->HasPixels()) {
                ch.atlasGlyph = g;
                ch.inkRight = (g->bearingX + static_cast<float>(g->width) - margin) * scale;
            }
        }
        if (kerning && chars_.size() > paragraphStart)
            ch.kerning = font->Kerning(chars_.back().glyph, ch.glyph, size);
        chars_.push_back(ch);
    }

    const FontMetrics metrics = font->Metrics(size);
    const float pitch = metrics.lineHeight * settings.lineSpacing;
    const float extent = metrics.ascender - metrics.descender;
    auto heightOf = [&](int lines) {
        return lines <= 0 ? 0.0f : extent + static_cast<float>(lines - 1) * pitch;
    };
    out.lineCount = static_cast<int>(lines_.size());
    out.preferredHeight = heightOf(out.lineCount);
    int visible = out.lineCount;
    if (settings.verticalOverflow == VerticalOverflow::Truncate)
        while (visible > 0 && heightOf(visible) > settings.rect.height + kEpsilon) --visible;
    out.visibleLineCount = visible;

    const float blockHeight = heightOf(visible);
    float top = settings.rect.yMax();
    if (settings.verticalAlignment == VerticalAlignment::Middle)
        top = settings.rect.y + (settings.rect.height + blockHeight) * 0.5f;
    else if (settings.verticalAlignment == VerticalAlignment::Bottom)
        top = settings.rect.y + blockHeight;
    const float alignFactor = settings.horizontalAlignment == HorizontalAlignment::Left     ? 0.0f
                              : settings.horizontalAlignment == HorizontalAlignment::Center ? 0.5f
                                                                                            : 1.0f;

    for (int l = 0; l < visible; ++l) {
        const Line& line = lines_[static_cast<size_t>(l)];
        const float baseline = top - metrics.ascender - static_cast<float>(l) * pitch;
        float pen = settings.rect.x + (settings.rect.width - line.width) * alignFactor;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Char& c = chars_[i];
            if (i > line.begin) pen += c.kerning;
            if (const AtlasGlyph* g = c.atlasGlyph) {
                GlyphQuad q;
                q.min = {pen + g->bearingX * scale,
                         baseline + (g->bearingY - static_cast<float>(g->height)) * scale};
                q.max = {q.min.x + static_cast<float>(g->width) * scale,
                         baseline + g->bearingY * scale};
                // Pixel rect for now: a later glyph may grow the page before the end.
                q.uvTopLeft = {static_cast<float>(g->x), static_cast<float>(g->y)};
                q.uvBottomRight = {static_cast<float>(g->x + g->width),
                                   static_cast<float>(g->y + g->height)};
                q.page = g->page;
                q.line = l;
                q.codepoint = c.codepoint;
                out.quads.push_back(q);
            }
            pen += c.advance;
        }
    }
    for (GlyphQuad& q : out.quads) {
        const float w = static_cast<float>(atlas.width(q.page));
        const float h = static_cast<float>(atlas.height(q.page));
        q.uvTopLeft = {q.uvTopLeft.x / w, q.uvTopLeft.y / h};
        q.uvBottomRight = {q.uvBottomRight.x / w, q.uvBottomRight.y / h};
    }
    out.atlasGeneration = atlas.generation();
}

}  // namespace engine
