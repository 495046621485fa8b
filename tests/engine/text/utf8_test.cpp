/*
 * Table-driven checks of DecodeUtf8 that pair raw bytes with the code points they must give. One
 * parameterized test compares each row and prints its name on failure. The rows run from valid
 * sequences of one to four bytes to truncated, overlong, surrogate and out-of-range input, where
 * the rejected bytes turn into kReplacementCharacter.
 */
#include "engine/text/utf8.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Utf8Case {
    const char* name;
    // A plain literal ends at its first NUL when converted, so the row with an embedded NUL passes
    // an explicit length of 3.
    std::string input;
    std::u32string expected;
};

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, DecodesToExpectedCodePoints) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(DecodeUtf8(c.input), c.expected) << c.name;
}

constexpr char32_t R = kReplacementCharacter;

// The number of replacements matters. E6 97 is a valid start cut short by z, so both bytes share
// one R; in E0 80 AF the 80 cannot follow E0, so each byte gets its own.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Cases,
    ::testing::Values(
        Utf8Case{"empty", "", U""},
        Utf8Case{"ascii", "Hi!", U"Hi!"},
        Utf8Case{"two byte", "\xC3\xA9", U"\u00E9"},
        Utf8Case{"three byte japanese", "\xE6\x97\xA5\xE6\x9C\xAC", U"\u65E5\u672C"},
        Utf8Case{"four byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
        Utf8Case{"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        Utf8Case{"lowest three byte", "\xE0\xA0\x80", U"\u0800"},
        Utf8Case{"truncated two byte at end", "a\xC3", std::u32string{U'a', R}},
        Utf8Case{"truncated three byte then ascii", "\xE6\x97z", std::u32string{R, U'z'}},
        Utf8Case{"truncated four byte before valid", "\xF0\x9F\x98\xE6\x97\xA5", std::u32string{R, U'\u65E5'}},
        Utf8Case{"overlong slash", "\xC0\xAF", std::u32string{R, R}},
        Utf8Case{"overlong nul", "\xC1\x80", std::u32string{R, R}},
        Utf8Case{"overlong three byte", "\xE0\x80\xAF", std::u32string{R, R, R}},
        Utf8Case{"overlong four byte", "\xF0\x80\x80\xAF", std::u32string{R, R, R, R}},
        Utf8Case{"surrogate", "\xED\xA0\x80", std::u32string{R, R, R}},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", std::u32string{R, R, R, R}},
        Utf8Case{"F5 lead", "\xF5\x80", std::u32string{R, R}},
        Utf8Case{"lone continuation", "a\x80" "b", std::u32string{U'a', R, U'b'}},
        Utf8Case{"FF byte", "\xFF", std::u32string{R}},
        Utf8Case{"nul kept", std::string("a\0b", 3), std::u32string{U'a', 0, U'b'}}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) {
        // Test names may hold only letters, digits and underscores, so "above U+10FFFF" becomes
        // above_U_10FFFF. Row names must still differ after this.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace engine
