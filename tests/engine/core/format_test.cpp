/*
 * Runs tables of format strings through TryFormat and compares the text, then checks how malformed
 * ones are refused. Well-formed cases share one parameterized test, split into placeholders, whole
 * numbers and real numbers. Malformed cases go through both entry points: TryFormat returns
 * nothing, while Format logs one line and returns the format string unchanged. The last tests
 * cover the variadic form and show that process-wide locale settings leave the output alone.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>

#include "engine/core/log.h"

namespace engine {
namespace {

struct FormatCase {
    const char* fmt;
    std::vector<FormatArg> args;
    const char* expected;
};

class FormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCases, ProducesExpectedText) {
    const FormatCase& c = GetParam();
    const auto text = TryFormat(c.fmt, c.args);
    ASSERT_TRUE(text.has_value()) << c.fmt;
    EXPECT_EQ(*text, c.expected) << c.fmt;
}

// Doubled braces are literals: in "{{{0}}}" the first pair gives {, {0} gives 5 and the last pair
// gives }. Width is a minimum counted in characters, not bytes, so 日本 (six UTF-8 bytes) gets two
// spaces at width 4, and "abcd" is not cut at width 2.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, FormatCases,
    ::testing::Values(
        FormatCase{"plain text", {}, "plain text"}, FormatCase{"{0} of {1}", {3, 10}, "3 of 10"},
        FormatCase{"{1}{0}{1}", {"a", "b"}, "bab"},
        FormatCase{"{0}", {std::string("text")}, "text"}, FormatCase{"{0}", {true}, "True"},
        FormatCase{"{{0}} {{", {}, "{0} {"}, FormatCase{"{{{0}}}", {5}, "{5}"},
        FormatCase{"[{0,5}]", {42}, "[   42]"}, FormatCase{"[{0,-5}]", {42}, "[42   ]"},
        FormatCase{"[{0 , 4 }]", {7}, "[   7]"}, FormatCase{"[{0,2}]", {"abcd"}, "[abcd]"},
        FormatCase{"[{0,4}]", {"日本"}, "[  日本]"}, FormatCase{"[{0,6:F1}]", {2.25}, "[   2.3]"},
        FormatCase{"{0:D3}", {"ab"}, "ab"}));

// Hex digits of a negative number follow the argument's type: -1 gives 8 digits as int and 16 as
// int64_t, and -2 gives FFFE as int16_t. The D precision counts digits without the sign, so -7
// under D3 is -007.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, FormatCases,
    ::testing::Values(
        FormatCase{"{0}", {-1234}, "-1234"},
        FormatCase{"{0}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        FormatCase{"{0:D}", {-1234}, "-1234"}, FormatCase{"{0:D3}", {7}, "007"},
        FormatCase{"{0:D3}", {-7}, "-007"}, FormatCase{"{0:d5}", {123}, "00123"},
        FormatCase{"{0:D2}", {12345}, "12345"}, FormatCase{"{0:X}", {255}, "FF"},
        FormatCase{"{0:x4}", {255}, "00ff"}, FormatCase{"{0:X}", {-1}, "FFFFFFFF"},
        FormatCase{"{0:X}", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        FormatCase{"{0:X}", {static_cast<std::int16_t>(-2)}, "FFFE"},
        FormatCase{"{0:N0}", {-1234567}, "-1,234,567"}, FormatCase{"{0:N}", {123}, "123.00"},
        FormatCase{"{0:N0}", {0}, "0"}, FormatCase{"{0:N0}", {100}, "100"},
        FormatCase{"{0:N0}", {1000}, "1,000"}, FormatCase{"{0:F3}", {3}, "3.000"},
        FormatCase{"{0:G}", {42}, "42"}, FormatCase{"{0:G3}", {123456}, "1.23E+05"}));

// 2.675 is stored slightly below its decimal text, yet F2 has to give 2.68. A carry may add a
// digit or a group, as 9.96 gives 10.0 and 999.5 gives 1,000, and a value that rounds to zero
// loses its minus sign.
INSTANTIATE_TEST_SUITE_P(
    RealNumbers, FormatCases,
    ::testing::Values(
        FormatCase{"{0}", {1.5}, "1.5"}, FormatCase{"{0}", {0.1}, "0.1"},
        FormatCase{"{0}", {0.1f}, "0.1"}, FormatCase{"{0}", {0.0}, "0"},
        FormatCase{"{0}", {-2.5}, "-2.5"}, FormatCase{"{0}", {0.0001}, "0.0001"},
        FormatCase{"{0}", {1.5e-7}, "1.5E-07"},
        FormatCase{"{0}", {123456789012345.0}, "123456789012345"},
        FormatCase{"{0}", {1e15}, "1E+15"}, FormatCase{"{0:G}", {1e20}, "1E+20"},
        FormatCase{"{0:G3}", {1234.5}, "1.23E+03"}, FormatCase{"{0:G3}", {0.5}, "0.5"},
        FormatCase{"{0:G2}", {0.125}, "0.13"}, FormatCase{"{0:F}", {1.0}, "1.00"},
        // Midpoints of the decimal text round away from zero, whatever the binary value is.
        FormatCase{"{0:F2}", {0.125}, "0.13"}, FormatCase{"{0:F2}", {2.675}, "2.68"},
        FormatCase{"{0:F2}", {1.005}, "1.01"}, FormatCase{"{0:F0}", {2.5}, "3"},
        FormatCase{"{0:F0}", {-2.5}, "-3"}, FormatCase{"{0:F0}", {0.5}, "1"},
        FormatCase{"{0:F0}", {0.49}, "0"}, FormatCase{"{0:F1}", {0.05}, "0.1"},
        FormatCase{"{0:F1}", {9.96}, "10.0"}, FormatCase{"{0:F2}", {-0.001}, "0.00"},
        FormatCase{"{0:F2}", {0.004}, "0.00"}, FormatCase{"{0:F4}", {1.5}, "1.5000"},
        FormatCase{"{0:F2}", {1e20}, "100000000000000000000.00"},
        FormatCase{"{0:F3}", {1.5e-7}, "0.000"}, FormatCase{"{0:N}", {1234567.891}, "1,234,567.89"},
        FormatCase{"{0:N0}", {999.5}, "1,000"}, FormatCase{"{0:N1}", {-999999.96}, "-1,000,000.0"},
        FormatCase{"{0:F2}", {std::nan("")}, "NaN"},
        FormatCase{"{0}", {-std::numeric_limits<double>::infinity()}, "-Infinity"}));

struct BadCase {
    const char* fmt;
    std::vector<FormatArg> args;
};

class MalformedFormats : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedFormats, AreRefused) {
    const BadCase& c = GetParam();
    EXPECT_FALSE(TryFormat(c.fmt, c.args).has_value()) << c.fmt;

    LogCapture cap;
    EXPECT_EQ(Format(c.fmt, c.args), c.fmt);
    ASSERT_EQ(cap.lines().size(), 1u) << c.fmt;
    EXPECT_TRUE(cap.Contains("Format(): ")) << cap.lines()[0];
    EXPECT_TRUE(cap.Contains(c.fmt)) << cap.lines()[0];
}

// Besides broken syntax, these cover an index with no argument, D and X applied to real numbers,
// and a width or precision that is too large.
INSTANTIATE_TEST_SUITE_P(
    Errors, MalformedFormats,
    ::testing::Values(BadCase{"{0", {1}}, BadCase{"{", {}}, BadCase{"a } b", {}},
                      BadCase{"{}", {1}}, BadCase{"{a}", {1}}, BadCase{"{ 0}", {1}},
                      BadCase{"{-1}", {1}}, BadCase{"{1}", {1}}, BadCase{"{0}", {}},
                      BadCase{"{0,}", {1}}, BadCase{"{0,x}", {1}}, BadCase{"{0:D}", {1.5}},
                      BadCase{"{0:X}", {2.0}}, BadCase{"{0:Q}", {1}}, BadCase{"{0:0.00}", {1.5}},
                      BadCase{"{0:F100}", {1.5}}, BadCase{"{0,9999999}", {1}},
                      BadCase{"{0:F2{", {1.5}}, BadCase{"{0} {1000000}", {1}}));

TEST(Format, VariadicFormMatchesListForm) {
    EXPECT_EQ(Format("{0}/{1:F1}/{2}", 1, 2.25f, "x"), "1/2.3/x");
    EXPECT_EQ(Format("{0:D2}", static_cast<unsigned char>(9)), "09");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
}

// A numpunct that writes ',' as the decimal point, as many European locales do.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One byte of value 3: digits group in threes, so a formatter using this facet would write
    // 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Format, IgnoresTheProcessLocale) {
    // The new locale takes ownership of the facet. It has no name, so the C locale is set
    // separately below.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    const std::string cPrevious = std::setlocale(LC_NUMERIC, nullptr);
    // Takes the first of these the machine has installed; with none, the C locale stays as it was
    // and just the C++ one is changed.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    const std::string text = Format("{0:F2} {1} {2:N1}", 1234.5, 0.25, 1234.5);
    std::setlocale(LC_NUMERIC, cPrevious.c_str());
    std::locale::global(previous);
    EXPECT_EQ(text, "1234.50 0.25 1,234.5");
}

}  // namespace
}  // namespace engine
