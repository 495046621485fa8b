/*
 * Checks how fonts are found by family and style or by path and face index, that equal requests
 * share one object, and what metrics, glyph indices and bitmaps a face gives. A failed call
 * returns null or an empty optional and writes a log line, which a LogCapture created before the
 * call picks up. The tests that look inside a face need Noto Sans CJK JP installed, so they assert
 * that the lookup succeeded before they use the result.
 */
#include "engine/text/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/temporary_folder.h"

namespace engine {
namespace {

TEST(FontTest, FontconfigFindsNotoSansCjkJpAsFaceZero) {
    auto font = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyName(), "Noto Sans CJK JP");
    EXPECT_NE(font->path().find("NotoSansCJK-Regular.ttc"), std::string::npos) << font->path();
    EXPECT_EQ(font->faceIndex(), 0);
    EXPECT_EQ(font->styleName(), "Regular");
}

TEST(FontTest, FacesAreSharedPerFileAndIndex) {
    auto byFamily = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(byFamily, nullptr);
    // The comparison is of pointers: a family name in another case, or the path with its index,
    // must lead to the very same object, not to an equal one.
    EXPECT_EQ(Font::Find("noto sans cjk jp"), byFamily);
    EXPECT_EQ(Font::FromFile(byFamily->path(), 0), byFamily);
    // Same collection file, next face: the path alone must not decide which object is shared.
    auto other = Font::FromFile(byFamily->path(), 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, byFamily);
    EXPECT_NE(other->familyName(), byFamily->familyName());
}

TEST(FontTest, BoldStyleOpensTheBoldFile) {
    auto bold = Font::Find("Noto Sans CJK JP", "Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold->path().find("NotoSansCJK-Bold.ttc"), std::string::npos) << bold->path();
    EXPECT_EQ(bold->styleName(), "Bold");
}

TEST(FontTest, UnknownFamilyIsNullAndNamedInTheLog) {
    LogCapture cap;
    EXPECT_EQ(Font::Find("Ostrelle Missing Sans"), nullptr);
    EXPECT_TRUE(cap.Contains("Font::Find(): no installed font of family 'Ostrelle Missing Sans'"));
}

TEST(FontTest, BadFilesAreNullAndNamedInTheLog) {
    LogCapture cap;
    EXPECT_EQ(Font::FromFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(cap.Contains("Font::FromFile(): cannot open face 0 of '/nonexistent/font.ttf'"));
    const std::string garbage = std::string(OSTRELLE_TEST_FIXTURES) + "/text/not_a_font.ttf";
    EXPECT_EQ(Font::FromFile(garbage), nullptr);
    EXPECT_TRUE(cap.Contains(garbage));
    auto font = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(font, nullptr);
    // Here the file opens well and only the index is out of range, so a good path does not save a
    // bad face number.
    EXPECT_EQ(Font::FromFile(font->path(), 99), nullptr);
}

// At start the fonts the assets name are opened on a worker; what is missing or broken there
// is left for the asset's own load to report, so it is reported once.
TEST(FontTest, OpeningTheFontsAFolderNamesSaysNothingOfWhatItCannotOpen) {
    const testing_support::TemporaryFolder dir("fonts");
    std::ofstream(dir / "bold.font.json") << R"({"family": "Noto Sans CJK JP", "style": "Bold"})";
    std::ofstream(dir / "missing.font.json") << R"({"family": "Ostrelle Missing Sans"})";
    std::ofstream(dir / "broken.font.json") << "{";
    std::ofstream(dir / "no family.font.json") << R"({"style": "Bold"})";
    std::ofstream(dir / "notes.txt") << "not a font asset";
    LogCapture cap;
    // Joined at once, so anything the worker logged would be in the capture before it is checked.
    std::thread(Font::OpenNamedIn, dir.path()).join();
    Font::OpenNamedIn(dir / "absent");
    // The message after << is evaluated only when the check fails, so lines()[0] is never read
    // from an empty list.
    EXPECT_TRUE(cap.lines().empty()) << cap.lines()[0];
    const auto bold = Font::Find("Noto Sans CJK JP", "Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->styleName(), "Bold");
}

TEST(FontTest, MetricsScaleLinearlyWithPixelSize) {
    auto font = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(font, nullptr);
    const FontMetrics m20 = font->Metrics(20);
    const FontMetrics m40 = font->Metrics(40);
    EXPECT_GT(m20.ascender, 0);
    EXPECT_LT(m20.descender, 0);
    // The descender is negative, so subtracting it adds the depth below the baseline; the small
    // tolerance absorbs float rounding.
    EXPECT_GE(m20.lineHeight, m20.ascender - m20.descender - 1e-3f);
    EXPECT_FLOAT_EQ(m40.ascender, 2 * m20.ascender);
    EXPECT_FLOAT_EQ(m40.lineHeight, 2 * m20.lineHeight);
    // Ideographs are one em wide; Latin letters narrower.
    const uint32_t kanji = font->GlyphIndex(U'\u6F22');
    EXPECT_NE(kanji, Font::kNotDefGlyph);
    EXPECT_FLOAT_EQ(font->Advance(kanji, 20), 20);
    const float i = font->Advance(font->GlyphIndex(U'i'), 20);
    EXPECT_GT(i, 0);
    EXPECT_LT(i, 20);
}

TEST(FontTest, MissingCharacterMapsToNotDefWhichRenders) {
    auto font = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(font, nullptr);
    // U+10FFFF is a Unicode noncharacter, so no real glyph is to be expected for it.
    EXPECT_EQ(font->GlyphIndex(U'\U0010FFFF'), Font::kNotDefGlyph);
    auto bitmap = font->RenderGlyph(Font::kNotDefGlyph, 32);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_GT(bitmap->width, 0);
    // One byte per pixel with rows packed tightly, so the buffer length is exactly width times
    // height.
    EXPECT_EQ(bitmap->pixels.size(), static_cast<size_t>(bitmap->width * bitmap->height));
}

TEST(FontTest, SpaceRendersAsAnEmptyBitmap) {
    auto font = Font::Find("Noto Sans CJK JP");
    ASSERT_NE(font, nullptr);
    auto bitmap = font->RenderGlyph(font->GlyphIndex(U' '), 32);
    // A blank glyph is a success with zero area; an empty optional is kept for failure, as with
    // pixel size 0 below.
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width * bitmap->height, 0);
    LogCapture cap;
    EXPECT_FALSE(font->RenderGlyph(font->GlyphIndex(U'a'), 0).has_value());
    EXPECT_TRUE(cap.Contains("Font::RenderGlyph(): pixel size must be positive"));
}

}  // namespace
}  // namespace engine
