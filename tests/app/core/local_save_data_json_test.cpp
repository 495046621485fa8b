/*
 * Checks how a save record becomes JSON text and comes back. The tests pin the exact bytes
 * written, then feed text to the reader and compare the resulting record member by member or by
 * serialising it again. Reading gives an optional-like result, so tests assert that it holds a
 * record before looking inside. Two parameterised suites cover float formatting and texts the
 * reader must refuse.
 */
#include "app/core/local_save_data_json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Adjacent raw literals join with nothing between them, so this is one line of JSON without
// spaces. Member order matters because the tests compare the whole string.
constexpr const char* kDefaultJson =
    R"({"Language":10,"BGMVolume":0.5,"SEVolume":0.5,"VoiceVolume":1.0,)"
    R"("AdsConsentFirstFlag":false,"AdsConsentIsPersonalized":false,)"
    R"("Options":{"IsFrontCamera":false,"MtDistance":1000.0,"IsNear":true}})";

// Compares bit patterns because == treats 0.0f and -0.0f as equal, which would hide a lost sign.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LocalSaveDataTest, NewRecordAndLoneOptionsHoldTheirDefaults) {
    // The nested options have two sets of defaults: standing alone they hold distance 0 and IsNear
    // false, while inside a new record they hold 1000 and true.
    const OptionSettings lone;
    EXPECT_FALSE(lone.IsFrontCamera);
    EXPECT_EQ(lone.MtDistance, 0.0f);
    EXPECT_FALSE(lone.IsNear);

    const LocalSaveData data;
    EXPECT_EQ(data.Language, TextLanguage::English);
    EXPECT_EQ(data.BGMVolume, 0.5f);
    EXPECT_EQ(data.SEVolume, 0.5f);
    EXPECT_EQ(data.VoiceVolume, 1.0f);
    EXPECT_FALSE(data.AdsConsentFirstFlag);
    EXPECT_FALSE(data.AdsConsentIsPersonalized);
    EXPECT_FALSE(data.Options.IsFrontCamera);
    EXPECT_EQ(data.Options.MtDistance, 1000.0f);
    EXPECT_TRUE(data.Options.IsNear);
}

TEST(LocalSaveDataJsonTest, DefaultRecordSerialisesByteForByte) {
    const std::string json = SerializeLocalSaveData(LocalSaveData());
    EXPECT_EQ(json, kDefaultJson);
    EXPECT_EQ(json.size(), 193u);
}

TEST(LocalSaveDataJsonTest, EveryMemberRoundTrips) {
    // Each value differs from its default, so a member skipped by the writer or the reader shows
    // up as a mismatch.
    LocalSaveData data;
    data.Language = TextLanguage::Japanese;
    data.BGMVolume = 0.25f;
    data.SEVolume = 0.0f;
    data.VoiceVolume = 0.75f;
    data.AdsConsentFirstFlag = true;
    data.AdsConsentIsPersonalized = true;
    data.Options.IsFrontCamera = true;
    data.Options.MtDistance = 2.5f;
    data.Options.IsNear = false;

    const std::string json = SerializeLocalSaveData(data);
    EXPECT_EQ(json, R"({"Language":22,"BGMVolume":0.25,"SEVolume":0.0,"VoiceVolume":0.75,)"
                    R"("AdsConsentFirstFlag":true,"AdsConsentIsPersonalized":true,)"
                    R"("Options":{"IsFrontCamera":true,"MtDistance":2.5,"IsNear":false}})");
    const auto back = DeserializeLocalSaveData(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Language, TextLanguage::Japanese);
    EXPECT_EQ(back->BGMVolume, 0.25f);
    EXPECT_EQ(back->SEVolume, 0.0f);
    EXPECT_EQ(back->VoiceVolume, 0.75f);
    EXPECT_TRUE(back->AdsConsentFirstFlag);
    EXPECT_TRUE(back->AdsConsentIsPersonalized);
    EXPECT_TRUE(back->Options.IsFrontCamera);
    EXPECT_EQ(back->Options.MtDistance, 2.5f);
    EXPECT_FALSE(back->Options.IsNear);
    EXPECT_EQ(SerializeLocalSaveData(*back), json);
}

// The text is the complete JSON token, so for non-finite values it includes the quotation marks.
struct FloatCase {
    float value;
    const char* text;
};

class StoredFloatTest : public testing::TestWithParam<FloatCase> {};

// Each value is written in the expected form and reads back to the same 32-bit pattern.
TEST_P(StoredFloatTest, WrittenFormAndRoundTrip) {
    const FloatCase c = GetParam();
    EXPECT_EQ(FormatStoredFloat(c.value), c.text);

    // The value goes through a nested member and a top-level one, so both reading paths are
    // exercised.
    LocalSaveData data;
    data.Options.MtDistance = c.value;
    data.BGMVolume = c.value;
    const auto back = DeserializeLocalSaveData(SerializeLocalSaveData(data));
    ASSERT_TRUE(back) << SerializeLocalSaveData(data);
    // NaN compares unequal even to itself, so only its being NaN is checked, not its bits.
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(back->Options.MtDistance));
    } else {
        EXPECT_TRUE(SameBits(back->Options.MtDistance, c.value)) << back->Options.MtDistance;
        EXPECT_TRUE(SameBits(back->BGMVolume, c.value)) << back->BGMVolume;
    }
}

// The expected text depends on how many digits are needed to read the same float back. The float
// just above 0.1f rounds to 0.1 at 7 digits, which would read back as its neighbour, so it takes
// 9. The digit count also affects the form: 1e7f is settled by 7 digits and becomes 1E+07, while
// 12345678 needs more and stays plain. At the small end 0.0001 is plain and 1.5E-05 is not. Whole
// numbers in plain form keep a trailing .0.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredFloatTest,
    testing::Values(FloatCase{0.5f, "0.5"}, FloatCase{1.0f, "1.0"}, FloatCase{1000.0f, "1000.0"},
                    FloatCase{2.5f, "2.5"}, FloatCase{-2.5f, "-2.5"}, FloatCase{0.0f, "0.0"},
                    FloatCase{-0.0f, "-0.0"}, FloatCase{0.1f, "0.1"},
                    // Values 7 digits cannot tell from their neighbours take 9.
                    FloatCase{std::nextafter(0.1f, 1.0f), "0.100000009"},
                    FloatCase{16777218.0f, "16777218.0"}, FloatCase{12345678.0f, "12345678.0"},
                    FloatCase{1234567.0f, "1234567.0"}, FloatCase{FLT_MAX, "3.40282347E+38"},
                    FloatCase{-FLT_MAX, "-3.40282347E+38"},
                    // Exponent form only for very large or very small values.
                    FloatCase{1e-10f, "1E-10"}, FloatCase{1e15f, "1E+15"},
                    FloatCase{1.5e-5f, "1.5E-05"}, FloatCase{1e7f, "1E+07"},
                    FloatCase{0.0001f, "0.0001"}, FloatCase{9999999.0f, "9999999.0"},
                    FloatCase{FLT_MIN, "1.17549435E-38"}, FloatCase{FLT_TRUE_MIN, "1.401298E-45"},
                    FloatCase{std::numeric_limits<float>::infinity(), "\"Infinity\""},
                    FloatCase{-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
                    FloatCase{std::numeric_limits<float>::quiet_NaN(), "\"NaN\""}));

TEST(LocalSaveDataJsonTest, MembersInAnyOrderAndMissingOnesKeepTheirDefaults) {
    // MtDistance is written as the integer 3, which a float member accepts. Options is present but
    // incomplete, so its missing members must be filled in too.
    const auto data = DeserializeLocalSaveData(
        R"({"Options":{"MtDistance":3},"AdsConsentFirstFlag":true,"Language":22})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Language, TextLanguage::Japanese);
    EXPECT_TRUE(data->AdsConsentFirstFlag);
    EXPECT_EQ(data->Options.MtDistance, 3.0f);
    // Defaults of a new record, not of a lone OptionSettings.
    EXPECT_TRUE(data->Options.IsNear);
    EXPECT_EQ(data->BGMVolume, 0.5f);
    EXPECT_EQ(data->VoiceVolume, 1.0f);

    // An object with no members is valid and gives a default record, unlike the empty text, which
    // is refused.
    const auto empty = DeserializeLocalSaveData(" { } ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(SerializeLocalSaveData(*empty), kDefaultJson);
}

TEST(LocalSaveDataJsonTest, UnknownMembersAreDroppedAtTheNextSave) {
    // Unknown members are skipped whatever their shape, nested arrays and objects included. The
    // known ones hold default values, so saving again gives the default text, with Options back in
    // its fixed order and 1000 written as 1000.0.
    const auto data = DeserializeLocalSaveData(
        R"({"Language":10,"Theme":{"Dark":[1,2,{"x":null}]},"BGMVolume":0.5,)"
        R"("Options":{"Zoom":2.0,"IsNear":true,"MtDistance":1000},"Extra":"text"})");
    ASSERT_TRUE(data);
    EXPECT_EQ(SerializeLocalSaveData(*data), kDefaultJson);
}

TEST(LocalSaveDataJsonTest, LanguageNumberOutsideTheListIsKept) {
    // An unlisted number is neither refused nor replaced by a default; only its name falls back to
    // a fixed word.
    const auto data = DeserializeLocalSaveData(R"({"Language":99})");
    ASSERT_TRUE(data);
    EXPECT_EQ(static_cast<int>(data->Language), 99);
    EXPECT_EQ(TextLanguageName(data->Language), "Unknown");
}

class RejectedJsonTest : public testing::TestWithParam<const char*> {};

TEST_P(RejectedJsonTest, GivesNone) {
    EXPECT_FALSE(DeserializeLocalSaveData(GetParam()));
}

// One bad member rejects the whole text instead of leaving that member at its default. Language
// must be an integer literal, so "10" and 10.0 both fail. 4294967306 is 2^32 + 10 and would turn
// into a valid 10 if cut to 32 bits. 1e39 exceeds the float maximum of about 3.4e38. The last text
// uses an ordinary literal because a raw one would not turn \xff into a byte; that byte is invalid
// UTF-8 and is refused even inside an unknown member.
INSTANTIATE_TEST_SUITE_P(
    Texts, RejectedJsonTest,
    testing::Values("", "not json", "[]", "\"text\"", "10", "null", R"({"Language":10)",
                    R"({"Language":10}{})", R"({"Language":"10"})", R"({"Language":10.0})",
                    R"({"Language":4294967306})", R"({"Language":null})", R"({"BGMVolume":"0.5"})",
                    R"({"SEVolume":true})", R"({"VoiceVolume":null})", R"({"BGMVolume":1e39})",
                    R"({"BGMVolume":"Inf"})", R"({"AdsConsentFirstFlag":1})",
                    R"({"AdsConsentIsPersonalized":"true"})", R"({"Options":null})",
                    R"({"Options":[]})", R"({"Options":{"IsNear":0}})",
                    R"({"Options":{"MtDistance":"far"}})", R"({"Options":{"IsFrontCamera":null}})",
                    "{\"Language\":10,\"Bad\":\"\xff\"}"));

}  // namespace
