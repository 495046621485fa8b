/*
 * Runs UTF-8 text through TextLayout and inspects the quads, line counts and preferred sizes that
 * come back. Text is decoded, given the font's kerning and ligatures, broken into lines for the
 * rect and placed with y pointing up; its glyphs come from an atlas, which the layout fills as it
 * goes. Many expected positions are worked out from the font's own advances and metrics. Spaces
 * and newlines leave no quad, so tests that index quads count drawn characters only. UVs hold for
 * the atlas generation recorded in the result.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/text/utf8.h"

namespace engine {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so the tests use font_ and
    // atlas_ without checking them. The atlas holds 20 px glyphs, the same as Box's default font
    // size.
    void SetUp() override {
        font_ = Font::Find("Noto Sans CJK JP");
        ASSERT_NE(font_, nullptr);
        atlas_ = GlyphAtlas::Shared(font_, 20, GlyphAtlasMode::Alpha);
    }

    TextLayoutResult Run(std::string_view text, TextLayoutSettings s) {
        return layout_.Layout(text, *atlas_, s);
    }

    // The rect starts at (0, 0) and y points up, so the top edge is at h and the first line starts
    // there. Settings not set here keep their defaults, under which the tests see text wrapped,
    // cut at the bottom and aligned top left.
    static TextLayoutSettings Box(float w, float h, float size = 20) {
        TextLayoutSettings s;
        s.fontSize = size;
        s.rect = Rect(0, 0, w, h);
        return s;
    }

    // Characters of each line, in order, from the quads.
    static std::vector<std::u32string> Lines(const TextLayoutResult& r) {
        // Only visible lines get a string, and a quad's line must be below that count since it
        // serves as the index. Spaces are absent from the strings: "a b" on one line gives "ab".
        std::vector<std::u32string> lines(static_cast<size_t>(r.visibleLineCount));
        for (const GlyphQuad& q : r.quads)
            lines[static_cast<size_t>(q.line)].push_back(q.codepoint);
        return lines;
    }

    static float LineLeft(const TextLayoutResult& r, int line) {
        float x = 1e9f;
        for (const GlyphQuad& q : r.quads)
            if (q.line == line) x = std::min(x, q.min.x);
        return x;
    }

    std::shared_ptr<Font> font_;
    std::shared_ptr<GlyphAtlas> atlas_;
    TextLayout layout_;
};

constexpr const char* kMixed =
    "カメラで写真を撮ります。Take a photo with the camera, then share it!";

TEST_F(TextLayoutTest, MixedTextWrapsInsideTheRectOverSeveralLines) {
    TextLayoutSettings s = Box(200, 100);
    // Lines past the height of 100 must still yield quads, or the comparison of drawn with
    // expected characters below would miss the tail.
    s.verticalOverflow = VerticalOverflow::Overflow;
    const TextLayoutResult r = Run(kMixed, s);
    EXPECT_GT(r.lineCount, 1);
    ASSERT_FALSE(r.quads.empty());
    for (const GlyphQuad& q : r.quads) {
        EXPECT_GE(q.min.x, 0.0f) << static_cast<uint32_t>(q.codepoint);
        EXPECT_LE(q.max.x, 200.0f) << static_cast<uint32_t>(q.codepoint);
        EXPECT_LT(q.min.y, q.max.y);
    }
    // Every non-space character is drawn once, in order.
    std::u32string drawn;
    for (const GlyphQuad& q : r.quads) drawn.push_back(q.codepoint);
    std::u32string expected = DecodeUtf8(kMixed);
    std::erase(expected, U' ');
    EXPECT_EQ(drawn, expected);
    // The preferred width is that of the unwrapped text: the twelve Japanese characters alone take
    // 12 * 20 = 240.
    EXPECT_GT(r.preferredWidth, 200.0f);
    // n lines span n - 1 baseline distances, plus the first line's ascender and the last line's
    // depth; the descender is negative, so it is subtracted.
    EXPECT_FLOAT_EQ(r.preferredHeight,
                    font_->Metrics(20).ascender - font_->Metrics(20).descender +
                        static_cast<float>(r.lineCount - 1) * font_->Metrics(20).lineHeight);
}

TEST_F(TextLayoutTest, CentreAndRightAlignmentShiftEachLineByItsSlack) {
    TextLayoutSettings s = Box(200, 200);
    const TextLayoutResult left = Run(kMixed, s);
    s.horizontalAlignment = HorizontalAlignment::Center;
    const TextLayoutResult centre = Run(kMixed, s);
    s.horizontalAlignment = HorizontalAlignment::Right;
    const TextLayoutResult right = Run(kMixed, s);
    ASSERT_EQ(left.quads.size(), centre.quads.size());
    ASSERT_EQ(left.quads.size(), right.quads.size());
    ASSERT_GT(left.visibleLineCount, 1);
    bool someLineShorter = false;
    for (int line = 0; line < left.visibleLineCount; ++line) {
        const float shiftCentre = LineLeft(centre, line) - LineLeft(left, line);
        const float shiftRight = LineLeft(right, line) - LineLeft(left, line);
        EXPECT_GE(shiftRight, 0.0f);
        EXPECT_NEAR(shiftRight, 2 * shiftCentre, 1e-3f) << "line " << line;
        if (shiftRight > 5) someLineShorter = true;
    }
    // Without one clearly shorter line, layouts that ignored alignment would pass with shifts of
    // 0.
    EXPECT_TRUE(someLineShorter);
    // Right-aligned lines end at the rect's right edge (less the last glyph's side bearing).
    for (size_t i = 0; i < right.quads.size(); ++i) {
        EXPECT_EQ(right.quads[i].line, left.quads[i].line);
        EXPECT_LE(right.quads[i].max.x, 200.0f);
    }
    const GlyphQuad& last = right.quads.back();
    EXPECT_GT(last.max.x, 200.0f - 4.0f);
}

TEST_F(TextLayoutTest, NewlineStartsALineOneLineHeightLower) {
    TextLayoutSettings s = Box(300, 300);
    const TextLayoutResult r = Run("ab\ncd", s);
    EXPECT_EQ(r.lineCount, 2);
    ASSERT_EQ(r.quads.size(), 4u);
    EXPECT_EQ(r.quads[2].line, 1);
    EXPECT_FLOAT_EQ(r.quads[0].min.x, r.quads[2].min.x - (r.quads[2].min.x - r.quads[0].min.x));
    const float lineHeight = font_->Metrics(20).lineHeight;
    // 'a' and 'c' share their baseline offsets, so their bottoms differ by the pitch.
    EXPECT_NEAR(r.quads[0].min.y - r.quads[2].min.y, lineHeight, 1e-3f);
    s.lineSpacing = 2;
    const TextLayoutResult spaced = Run("ab\ncd", s);
    EXPECT_NEAR(spaced.quads[0].min.y - spaced.quads[2].min.y, 2 * lineHeight, 1e-3f);
    // A trailing newline adds an empty line; \r\n counts once.
    EXPECT_EQ(Run("ab\n", s).lineCount, 2);
    EXPECT_EQ(Run("ab\r\ncd", s).lineCount, 2);
    EXPECT_EQ(Run("", s).lineCount, 0);
}

TEST_F(TextLayoutTest, LatinWrapsAtSpacesAndBreaksOverlongWords) {
    const float word = 4 * font_->Advance(font_->GlyphIndex(U'm'), 20);
    const float space = font_->Advance(font_->GlyphIndex(U' '), 20);
    const char* text = "mmmm mmmm mmmm mmmm mmmm";
    EXPECT_EQ(Lines(Run(text, Box(word * 1.5f, 400))), (std::vector<std::u32string>(5, U"mmmm")));
    EXPECT_EQ(Lines(Run(text, Box(word * 2 + space + 1, 400))),
              (std::vector<std::u32string>{U"mmmmmmmm", U"mmmmmmmm", U"mmmm"}));
    // Spaces at a break take no room: a line exactly two words wide still holds two.
    EXPECT_EQ(Run(text, Box(word * 2 + space, 400)).lineCount, 3);

    // The alphabet has no space to break at and is wider than 60 px, three ems, so it has to be
    // split between letters.
    const TextLayoutResult longWord = Run("abcdefghijklmnopqrstuvwxyz", Box(60, 400));
    EXPECT_GT(longWord.lineCount, 3);
    for (const GlyphQuad& q : longWord.quads)
        EXPECT_LE(q.max.x, 60.0f) << static_cast<char>(q.codepoint);
    // A word that fits is moved down whole rather than split.
    EXPECT_EQ(Lines(Run("a mmmmmmmm", Box(word * 2 + 1, 400))),
              (std::vector<std::u32string>{U"a", U"mmmmmmmm"}));
}

struct BreakCase {
    const char* text;
    float ems;  // line width in ems; ideographs, kana and these marks are one em wide
    std::vector<std::u32string> lines;
};

class JapaneseBreaks : public TextLayoutTest, public ::testing::WithParamInterface<BreakCase> {};

// Lines break between phrases; a phrase wider than the line breaks between characters, but
// never before a closing mark, a small kana or the long-vowel mark, nor after an opening one.
TEST_P(JapaneseBreaks, BetweenPhrasesThenByTheStrictRules) {
    // Ems become pixels at Box's default size of 20: 5 ems are 100 px, room for five full-width
    // characters.
    const TextLayoutResult r = Run(GetParam().text, Box(20 * GetParam().ems, 400));
    EXPECT_EQ(Lines(r), GetParam().lines);
}

// At 8 ems, 広告を stands alone since the next phrase, カスタマイズしますか？, has 11 characters; too wide for a
// line, that phrase is cut after 8, leaving すか？. At 5 ems, cutting 撮りました。 after five would put 。
// at the start of a line, so た moves down with it. In the same way はいはいはーい is cut after four to
// keep ー off a line start, and あいうえ「お」 after four to keep 「 off a line end.
INSTANTIATE_TEST_SUITE_P(
    Table, JapaneseBreaks,
    ::testing::Values(
        BreakCase{"パーソナライズ広告", 8, {U"パーソナライズ", U"広告"}},
        BreakCase{"広告をカスタマイズしますか？", 8, {U"広告を", U"カスタマイズしま", U"すか？"}},
        BreakCase{"写真を撮りました。", 5, {U"写真を", U"撮りまし", U"た。"}},
        BreakCase{"「カメラ」を開きます", 5, {U"「カメラ」", U"を開きます"}},
        BreakCase{"山が見えます（５ｋｍ）", 5, {U"山が", U"見えます", U"（５ｋｍ）"}},
        BreakCase{"あいうえ「お」", 5, {U"あいうえ", U"「お」"}},
        BreakCase{"あいうえ（お）", 5, {U"あいうえ", U"（お）"}},
        BreakCase{"写真を撮ったよ", 5, {U"写真を撮っ", U"たよ"}},
        BreakCase{"カメラを持ったよ", 5, {U"カメラを", U"持ったよ"}},
        BreakCase{"はいはいはーい", 5, {U"はいはい", U"はーい"}},
        BreakCase{"カメラのシャッター", 5, {U"カメラの", U"シャッター"}},
        BreakCase{"シャッター", 3, {U"シャッ", U"ター"}},
        BreakCase{"あいうえおOK", 5, {U"あいうえお", U"OK"}}));

// The consent question's words stay whole at any width they fit in.
TEST_F(TextLayoutTest, JapaneseWordsAreNeverSplitAcrossLines) {
    const std::u32string text = DecodeUtf8(
        "あなたのデータを使って広告をカスタマイズしますか？"
        "このアプリのパートナーは広告のパーソナライズのために端末識別子などの情報を収集して"
        "パートナーに提供しています。");
    // Starts at 7 ems because パーソナライズ, the longest of the words checked, has seven characters.
    for (int ems = 7; ems <= 20; ++ems) {
        SCOPED_TRACE(ems);
        std::string utf8;
        for (char32_t c : text) AppendUtf8(c, utf8);
        const TextLayoutResult r = Run(utf8, Box(20.0f * static_cast<float>(ems), 2000));
        std::u32string joined;
        // The bar marks each line end, so a word broken over two lines is interrupted by it and
        // find() does not match there.
        for (const std::u32string& line : Lines(r)) joined += line + U'|';
        EXPECT_NE(joined.find(U"カスタマイズ"), std::u32string::npos);
        EXPECT_NE(joined.find(U"パーソナライズ"), std::u32string::npos);
        EXPECT_NE(joined.find(U"パートナー"), std::u32string::npos);
        for (const GlyphQuad& q : r.quads) EXPECT_LE(q.max.x, 20.0f * static_cast<float>(ems));
    }
}

TEST_F(TextLayoutTest, KernedPairsSitCloserThanTheirAdvances) {
    // At 100 px the font's pair kerning moves "o" several pixels under the "T".
    auto atlas = GlyphAtlas::Shared(font_, 100, GlyphAtlasMode::Alpha);
    auto width = [&](const char* text) {
        return layout_.Layout(text, *atlas, Box(2000, 200, 100)).preferredWidth;
    };
    auto advance = [&](char32_t c) { return font_->Advance(font_->GlyphIndex(c), 100); };
    for (const char* pair : {"To", "AV", "Yo"}) {
        SCOPED_TRACE(pair);
        const float apart = width(std::string(1, pair[0]).c_str()) + width(pair + 1);
        EXPECT_LT(width(pair), apart - 1.0f);
        const TextLayoutResult r = layout_.Layout(pair, *atlas, Box(2000, 200, 100));
        ASSERT_EQ(r.quads.size(), 2u);
        // A quad's left edge is the pen position plus the glyph's bearing; taking the bearing off
        // gives the pen. It needs no scaling, as atlas and text are both 100 px. Without kerning
        // the pen would stand one full advance from 0.
        const float pen = r.quads[1].min.x - atlas->Find(r.quads[1].glyph)->bearingX;
        EXPECT_LT(pen, advance(static_cast<char32_t>(pair[0])) - 1.0f);
    }
    // A pair the font does not kern keeps the plain advances.
    EXPECT_FLOAT_EQ(width("oo"), advance(U'o') + width("o"));
}

TEST_F(TextLayoutTest, LigaturesReplaceTheirLetters) {
    // The font draws "fi" with its ligature glyph, the one it maps U+FB01 to.
    const uint32_t ligature = font_->GlyphIndex(U'\uFB01');
    ASSERT_NE(ligature, Font::kNotDefGlyph);
    const TextLayoutResult r = Run("a fine file", Box(1000, 100));
    std::vector<uint32_t> glyphs;
    for (const GlyphQuad& q : r.quads) glyphs.push_back(q.glyph);
    // Nine letters give seven glyphs, a, fi, n, e, fi, l, e, and the spaces give none.
    EXPECT_EQ(glyphs,
              (std::vector<uint32_t>{font_->GlyphIndex(U'a'), ligature, font_->GlyphIndex(U'n'),
                                     font_->GlyphIndex(U'e'), ligature, font_->GlyphIndex(U'l'),
                                     font_->GlyphIndex(U'e')}));
    EXPECT_EQ(r.quads[1].codepoint, U'f');  // the ligature stands for its first letter on
    // A line breaks between words, never inside the ligature's cluster.
    const float word = Run("fine", Box(1000, 100)).preferredWidth;
    // Lines() sees one quad for "fi", recorded as 'f', hence "fne". The box fits one word and not
    // two.
    EXPECT_EQ(Lines(Run("fine fine", Box(word + 1, 100))),
              (std::vector<std::u32string>{U"fne", U"fne"}));
}

TEST_F(TextLayoutTest, OverflowKeepsParagraphsOnOneLine) {
    TextLayoutSettings s = Box(50, 300);
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    const TextLayoutResult r = Run("share the photo now\nあいうえおかきくけこ", s);
    // Only the newline breaks the text here, however narrow the rect, and the widest paragraph
    // sets the preferred width.
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_FLOAT_EQ(r.preferredWidth, 200.0f);  // ten one-em characters
    EXPECT_GT(r.quads.back().max.x, 50.0f);
}

TEST_F(TextLayoutTest, TruncateDropsLinesThatDoNotFitAndAlignsTheRest) {
    const FontMetrics m = font_->Metrics(20);
    // Height of two lines: one full line plus one baseline distance. The extra 1 below guards
    // against rounding and leaves no room for a third.
    const float twoLines = m.ascender - m.descender + m.lineHeight;
    TextLayoutSettings s = Box(300, twoLines + 1);
    const TextLayoutResult truncated = Run("one\ntwo\nthree", s);
    EXPECT_EQ(truncated.lineCount, 3);
    EXPECT_EQ(truncated.visibleLineCount, 2);
    for (const GlyphQuad& q : truncated.quads) EXPECT_LT(q.line, 2);
    s.verticalOverflow = VerticalOverflow::Overflow;
    const TextLayoutResult all = Run("one\ntwo\nthree", s);
    EXPECT_EQ(all.visibleLineCount, 3);
    EXPECT_EQ(all.quads.size(), 11u);

    // Vertical alignment moves the block by its slack in the rect.
    TextLayoutSettings v = Box(300, 200);
    const TextLayoutResult top = Run("one\ntwo", v);
    v.verticalAlignment = VerticalAlignment::Middle;
    const TextLayoutResult middle = Run("one\ntwo", v);
    v.verticalAlignment = VerticalAlignment::Bottom;
    const TextLayoutResult bottom = Run("one\ntwo", v);
    const float slack = 200 - top.preferredHeight;
    // y points up, so lower blocks have smaller values: the middle one drops by half the slack,
    // the bottom one by all of it.
    EXPECT_NEAR(top.quads[0].max.y - middle.quads[0].max.y, slack / 2, 1e-3f);
    EXPECT_NEAR(top.quads[0].max.y - bottom.quads[0].max.y, slack, 1e-3f);
}

TEST_F(TextLayoutTest, QuadsFollowTheRectOrigin) {
    TextLayoutSettings s = Box(200, 100);
    const TextLayoutResult atOrigin = Run("写真 photo", s);
    s.rect = Rect(-100, -50, 200, 100);  // centred on the origin, as with a centred pivot
    const TextLayoutResult centred = Run("写真 photo", s);
    ASSERT_EQ(atOrigin.quads.size(), centred.quads.size());
    for (size_t i = 0; i < centred.quads.size(); ++i) {
        EXPECT_NEAR(centred.quads[i].min.x, atOrigin.quads[i].min.x - 100, 1e-3f);
        EXPECT_NEAR(centred.quads[i].max.y, atOrigin.quads[i].max.y - 50, 1e-3f);
    }
    // Top alignment: the first line's ascender touches the rect's top.
    EXPECT_LE(atOrigin.quads[0].max.y, 100.0f);
}

TEST_F(TextLayoutTest, InvalidUtf8AndMissingCharactersStillDraw) {
    // 0xC0 and 0xAF form no valid sequence, so each becomes a replacement character; the last four
    // bytes are valid and encode U+10FFFF. That makes five quads: a, two replacements, b and the
    // last one. The literal is split before b because b is a hex digit and would be read into the
    // \xAF escape.
    const TextLayoutResult r =
        Run("a\xC0\xAF"
            "b\xF4\x8F\xBF\xBF",
            Box(300, 100));
    ASSERT_EQ(r.quads.size(), 5u);
    EXPECT_EQ(r.quads[1].codepoint, kReplacementCharacter);
    EXPECT_EQ(r.quads[2].codepoint, kReplacementCharacter);
    EXPECT_EQ(r.quads[4].codepoint, U'\U0010FFFF');  // drawn with the .notdef glyph
    EXPECT_GT(r.quads[4].max.x, r.quads[4].min.x);
}

TEST_F(TextLayoutTest, SdfAtlasServesAnySizeByScalingItsMetrics) {
    // Size 0 will do, as Sdf atlases are shared at the base size whatever is asked.
    auto sdf = GlyphAtlas::Shared(font_, 0, GlyphAtlasMode::Sdf);
    ASSERT_NE(sdf, nullptr);
    TextLayoutSettings small = Box(1000, 500, 16);
    TextLayoutSettings large = Box(2000, 1000, 32);
    small.rect = Rect(0, -500, 1000, 500);  // top edge at y = 0 in both
    large.rect = Rect(0, -1000, 2000, 1000);
    const TextLayoutResult a = layout_.Layout("Iカメラ", *sdf, small);
    const TextLayoutResult b = layout_.Layout("Iカメラ", *sdf, large);
    ASSERT_EQ(a.quads.size(), 4u);
    ASSERT_EQ(b.quads.size(), 4u);
    for (size_t i = 0; i < a.quads.size(); ++i) {
        EXPECT_NEAR(b.quads[i].min.x, 2 * a.quads[i].min.x, 1e-3f);
        EXPECT_NEAR(b.quads[i].max.y, 2 * a.quads[i].max.y, 1e-3f);
        EXPECT_EQ(b.quads[i].uvTopLeft, a.quads[i].uvTopLeft);
    }
    EXPECT_FLOAT_EQ(b.preferredWidth, 2 * a.preferredWidth);
    // Advances come from the font, so an Alpha atlas at the same size measures alike.
    EXPECT_FLOAT_EQ(Run("Iカメラ", Box(1000, 500, 16)).preferredWidth, a.preferredWidth);
    // The field's margin widens each quad by the scaled spread on both sides.
    const AtlasGlyph* glyph = sdf->Find(font_->GlyphIndex(U'I'));
    ASSERT_NE(glyph, nullptr);
    // The fields are made at 64 px, so 32 px text scales them by 0.5.
    EXPECT_NEAR(b.quads[0].max.x - b.quads[0].min.x, static_cast<float>(glyph->width) * 0.5f,
                1e-3f);
}

TEST_F(TextLayoutTest, UvsStayRightWhenThePageGrowsDuringALayout) {
    // An atlas of its own, because a shared one might have grown already. 300 kanji of about 40 x
    // 40 take 480,000 pixels, more than the 262,144 of a 512 x 512 page, so it grows midway
    // through the layout.
    GlyphAtlas atlas(font_, 40, GlyphAtlasMode::Alpha);
    std::u32string many;
    for (char32_t c = 0x4E00; many.size() < 300; ++c)
        if (font_->GlyphIndex(c) != Font::kNotDefGlyph) many.push_back(c);
    std::string utf8;
    for (char32_t c : many) {  // encode the BMP kanji as three-byte UTF-8
        utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    const uint64_t generation = atlas.generation();
    const TextLayoutResult r = layout_.Layout(utf8, atlas, Box(800, 2000, 40));
    ASSERT_NE(atlas.generation(), generation);
    EXPECT_EQ(r.atlasGeneration, atlas.generation());
    ASSERT_EQ(r.quads.size(), many.size());
    for (const GlyphQuad& q : r.quads) {
        const AtlasGlyph* g = atlas.Find(font_->GlyphIndex(q.codepoint));
        ASSERT_NE(g, nullptr);
        const float w = static_cast<float>(atlas.width(g->page)),
                    h = static_cast<float>(atlas.height(g->page));
        // Multiplying by the page's final size must give back the glyph's pixel position. A UV
        // worked out before growth from 512 to 1024 would fail: x = 100 gives 100 / 512 * 1024 =
        // 200.
        EXPECT_FLOAT_EQ(q.uvTopLeft.x * w, static_cast<float>(g->x));
        EXPECT_FLOAT_EQ(q.uvTopLeft.y * h, static_cast<float>(g->y));
        EXPECT_FLOAT_EQ(q.uvBottomRight.y * h, static_cast<float>(g->y + g->height));
    }
}

TEST_F(TextLayoutTest, AVeryLongTextIsCutWithALogLine) {
    TextLayoutSettings s = Box(720, 1280);
    // With no wrapping and no cut at the bottom, each laid-out character of these texts yields one
    // quad, so the quad count measures where the text was cut.
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    s.verticalOverflow = VerticalOverflow::Overflow;
    const std::string japanese = "写真";  // three bytes a character
    const struct {
        std::string text;
        size_t glyphs;    // laid out
        const char* log;  // nullptr: not cut
    } cases[] = {
        {std::string(TextLayout::kMaxCharacters, 'a'), TextLayout::kMaxCharacters, nullptr},
        {std::string(1 << 20, 'a'), TextLayout::kMaxCharacters,
         "TextLayout::Layout(): a text of 1048576 bytes is cut to its first 16384 characters"},
        {[&] {
             std::string t;
             // 20,000 pairs are 40,000 characters in 120,000 bytes: the message reports bytes, the
             // limit counts characters.
             for (int i = 0; i < 20000; ++i) t += japanese;
             return t;
         }(),
         TextLayout::kMaxCharacters,
         "TextLayout::Layout(): a text of 120000 bytes is cut to its first 16384 characters"},
        // Stray continuation bytes start no character, yet each shows as one U+FFFD.
        {std::string(1 << 20, '\x80'), TextLayout::kMaxCharacters,
         "TextLayout::Layout(): a text of 1048576 bytes is cut to its first 16384 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        // A new capture per case, so one line means one warning for this text alone.
        LogCapture log;
        const TextLayoutResult r = Run(c.text, s);
        EXPECT_EQ(r.quads.size(), c.glyphs);
        if (c.log) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0], std::string("warning: ") + c.log);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    EXPECT_EQ(TextLayout::LaidOutPart(std::string(1 << 20, 'a')).size(),
              TextLayout::kMaxCharacters);
    // 16,383 letters and two kanji make 16,385 characters, one over the limit, so exactly the last
    // kanji's three bytes go.
    const std::string tail = std::string(TextLayout::kMaxCharacters - 1, 'a') + japanese;
    EXPECT_EQ(TextLayout::LaidOutPart(tail), std::string_view(tail).substr(0, tail.size() - 3))
        << "a cut falls between characters";
}

}  // namespace
}  // namespace engine
