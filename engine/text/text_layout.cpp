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

// One set of ICU iterators serves every label: they are costly to make and layout runs on
// the main thread only.
LineBreaker& Breaker() {
    static LineBreaker breaker;
    return breaker;
}

}  // namespace

float TextLayout::MeasureLine(size_t begin, size_t end) const {
    while (end > begin && glyphs_[end - 1].space) --end;
    if (end == begin) return 0;
    float width = 0;
    for (size_t i = begin; i + 1 < end; ++i) width += glyphs_[i].advance;
    // The last glyph's pixels may reach past its advance; count them so that right
    // alignment and wrapping keep them inside the rect.
    const Glyph& last = glyphs_[end - 1];
    return width + std::max(last.advance, last.inkRight);
}

size_t TextLayout::BreakInsideWord(size_t lineStart, size_t overflowAt, size_t end) const {
    size_t at = overflowAt;
    while (at > lineStart && !glyphs_[at].clusterStart) --at;
    if (at == lineStart) {
        // The line's first cluster alone is wider than the line: it keeps the line to itself.
        at = lineStart + 1;
        while (at < end && !glyphs_[at].clusterStart) ++at;
        return at;
    }
    // Closing marks stay off the start of the next line, and opening ones off the end of
    // this one, when there is room to move the break back.
    for (size_t k = at; k > lineStart;) {
        if (!LineBreaker::IsLineStartProhibited(glyphs_[k].codepoint) &&
            !LineBreaker::IsLineEndProhibited(glyphs_[k - 1].codepoint))
            return k;
        do --k;
        while (k > lineStart && !glyphs_[k].clusterStart);
    }
    return at;
}

void TextLayout::BreakParagraph(size_t begin, size_t end, float maxWidth) {
    size_t lineStart = begin;
    while (lineStart < end) {
        float x = 0;
        size_t breakAt = end;
        size_t phrase = end, character = end;  // the last place of each kind on this line
        for (size_t i = lineStart; i < end; ++i) {
            const Glyph& g = glyphs_[i];
            if (i > lineStart && g.breakBefore != BreakKind::None) {
                character = i;
                if (g.breakBefore == BreakKind::Phrase) phrase = i;
            }
            const float right = x + std::max(g.advance, g.inkRight);
            if (!g.space && i > lineStart && right > maxWidth + kEpsilon) {
                breakAt = phrase != end      ? phrase
                          : character != end ? character
                                             : BreakInsideWord(lineStart, i, end);
                break;
            }
            x += g.advance;
        }
        lines_.push_back(Line{lineStart, breakAt, MeasureLine(lineStart, breakAt)});
        if (breakAt == end) return;
        lineStart = breakAt;
        // Spaces where a line wrapped are swallowed by the break.
        while (lineStart < end && glyphs_[lineStart].space) ++lineStart;
    }
}

void TextLayout::FindBreaks(size_t begin) {
    Breaker().Find(paragraph_, breaks_);
    for (size_t i = begin; i < glyphs_.size(); ++i) {
        Glyph& g = glyphs_[i];
        g.breakBefore = BreakKind::None;
        if (g.clusterStart) g.breakBefore = breaks_[shaped_[i - begin].cluster];
    }
}

void TextLayout::AddParagraph(const Font& font, GlyphAtlas& atlas, float size) {
    shaped_.clear();
    shaper_.Shape(font, paragraph_, size, shaped_);
    const float scale = size / static_cast<float>(atlas.pixelSize());
    const float margin = static_cast<float>(atlas.spread());
    const uint32_t spaceGlyph = font.GlyphIndex(U' ');
    for (size_t i = 0; i < shaped_.size(); ++i) {
        const ShapedGlyph& s = shaped_[i];
        const char32_t c = paragraph_[s.cluster];
        Glyph g{c,
                s.glyph,
                s.advance,
                s.offsetX,
                s.offsetY,
                0,
                IsBreakSpace(c),
                i == 0 || shaped_[i - 1].cluster != s.cluster,
                BreakKind::None,
                nullptr};
        if (c == U'\t') {
            g.glyph = spaceGlyph;
            g.advance = 4 * font.Advance(spaceGlyph, size);
            g.offsetX = g.offsetY = 0;
        } else if (!g.space) {
            // Atlas entries never move in memory, so the pointer stays good for this call.
            const AtlasGlyph* a = atlas.Glyph(g.glyph);
            if (a && a->HasPixels()) {
                g.atlasGlyph = a;
                g.inkRight =
                    g.offsetX + (a->bearingX + static_cast<float>(a->width) - margin) * scale;
            }
        }
        glyphs_.push_back(g);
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
    glyphs_.clear();
    lines_.clear();
    if (codepoints_.empty()) return;

    const bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;
    const float maxWidth = std::max(0.0f, settings.rect.width);
    paragraph_.clear();
    for (size_t k = 0; k <= codepoints_.size(); ++k) {
        const char32_t c = k < codepoints_.size() ? codepoints_[k] : U'\n';
        if (c == U'\n' || c == 0x2028 || c == 0x2029) {
            const size_t begin = glyphs_.size();
            AddParagraph(*font, atlas, size);
            const float width = MeasureLine(begin, glyphs_.size());
            out.preferredWidth = std::max(out.preferredWidth, width);
            // ICU is asked only about paragraphs that do not fit on one line.
            if (wrap && width > maxWidth + kEpsilon && glyphs_.size() - begin > 1) {
                FindBreaks(begin);
                BreakParagraph(begin, glyphs_.size(), maxWidth);
            } else {
                lines_.push_back(Line{begin, glyphs_.size(), width});
            }
            paragraph_.clear();
            continue;
        }
        if (c < 0x20 && c != U'\t') continue;  // other controls (\r among them) take no room
        if (c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        paragraph_.push_back(c);
    }

    const float scale = size / static_cast<float>(atlas.pixelSize());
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
            const Glyph& c = glyphs_[i];
            if (const AtlasGlyph* g = c.atlasGlyph) {
                GlyphQuad q;
                const float x = pen + c.offsetX, y = baseline + c.offsetY;
                q.min = {x + g->bearingX * scale,
                         y + (g->bearingY - static_cast<float>(g->height)) * scale};
                q.max = {q.min.x + static_cast<float>(g->width) * scale, y + g->bearingY * scale};
                // Pixel rect for now: a later glyph may grow the page before the end.
                q.uvTopLeft = {static_cast<float>(g->x), static_cast<float>(g->y)};
                q.uvBottomRight = {static_cast<float>(g->x + g->width),
                                   static_cast<float>(g->y + g->height)};
                q.page = g->page;
                q.line = l;
                q.codepoint = c.codepoint;
                q.glyph = c.glyph;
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
