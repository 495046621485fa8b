/*
 * Checks the XML message catalogue: loading it, looking a text up by id and language, and reading
 * a language from the first two letters of a string. Load returns an empty string on success and a
 * reason otherwise, and GetMessage then searches the loaded document. A lookup that finds nothing
 * returns the id it was given, so many expected values below are simply the id.
 */
#include "app/localisation/message_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads in binary so that line breaks and UTF-8 bytes arrive unchanged. A file that cannot be
// opened gives an empty string.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(OSTRELLE_TEST_FIXTURES) + "/localisation/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MessageCatalogueTest : public ::testing::Test {
protected:
    // A catalogue that fails to load stops the test here, with the reason shown in the failure
    // message.
    void SetUp() override {
        ASSERT_EQ(MessageCatalogue::Load(document, ReadFixture("catalogue.xml")), "");
    }
    pugi::xml_document document;
};

struct Lookup {
    const char* id;
    TextLanguage language;
    const char* expected;
};

TEST_F(MessageCatalogueTest, LooksUpTextsByIdAndLanguage) {
    // Unknown and the undeclared value 7 are read as English. The first of two duplicates wins,
    // ids are case-sensitive, and nested markup is flattened to its text. An empty content gives
    // an empty text, whereas a language without content gives the id, as "EnglishOnly" does in
    // Japanese.
    const Lookup cases[] = {
        {"Plain", TextLanguage::English, "Hello"},
        {"Plain", TextLanguage::Japanese, "こんにちは"},
        {"Plain", TextLanguage::Unknown, "Hello"},
        {"Plain", static_cast<TextLanguage>(7), "Hello"},
        {"Deep", TextLanguage::Japanese, "深い文"},
        {"Dup", TextLanguage::English, "first"},
        {"Dup", TextLanguage::Japanese, "一つ目"},
        {"DupCode", TextLanguage::English, "one"},
        {"DupCode", TextLanguage::Japanese, "いち"},
        {"Nested", TextLanguage::English, "A bold and slanted word & more"},
        {"Nested", TextLanguage::Japanese, "とても太い字"},
        {"Breaks", TextLanguage::English, "A\nB"},
        {"Breaks", TextLanguage::Japanese, "上\n下"},
        {"Empty", TextLanguage::English, ""},
        {"Empty", TextLanguage::Japanese, ""},
        {"EnglishOnly", TextLanguage::English, "Only English"},
        {"EnglishOnly", TextLanguage::Japanese, "EnglishOnly"},
        {"WrongCase", TextLanguage::English, "WrongCase"},
        {"Grandchild", TextLanguage::English, "Grandchild"},
        {"Missing", TextLanguage::English, "Missing"},
        {"plain", TextLanguage::English, "plain"},
        {"Cam.Label.Km", TextLanguage::Japanese, "{0}km"},
        {"", TextLanguage::English, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageCatalogue::GetMessage(document, c.id, c.language), c.expected)
            << c.id << " in " << TextLanguageName(c.language);
}

// Ids reach the query only as variables; were they spliced into it, the first would match
// every message and the others would not even parse.
TEST_F(MessageCatalogueTest, HostileIdsFindNothingAndComeBackUnchanged) {
    // The last id has a null character inside, so its length of 10 is given explicitly. Were it
    // cut at the null it would become "Plain" and find "Hello".
    const std::string ids[] = {"x' or '1'='1",
                               "a]",
                               "\"",
                               "'",
                               "Plain' or @id='Dup",
                               "Plain\"]|//message[\"",
                               "*",
                               "$id",
                               "Plain]/content[1",
                               std::string("Plain\0tail", 10)};
    for (const auto& id : ids)
        EXPECT_EQ(MessageCatalogue::GetMessage(document, id, TextLanguage::English), id);
}

TEST_F(MessageCatalogueTest, ALiteralBackslashBeforeNIsStillABreak) {
    // In the raw string the content is a, two backslashes, n, b, one backslash, n. The second
    // backslash joins the n as a break and the first stays, so doubling a backslash does not
    // escape it.
    pugi::xml_document doc;
    ASSERT_EQ(
        MessageCatalogue::Load(
            doc, R"(<m><message id="x"><content Language="en-US">a\\nb\n</content></message></m>)"),
        "");
    EXPECT_EQ(MessageCatalogue::GetMessage(doc, "x", TextLanguage::English), "a\\\nb\n");
}

// A document that was never loaded acts like a catalogue without messages, so callers may look
// texts up before or without loading.
TEST(MessageCatalogueEmptyTest, WithoutACatalogueEveryIdComesBack) {
    pugi::xml_document empty;
    EXPECT_EQ(MessageCatalogue::GetMessage(empty, "Plain", TextLanguage::English), "Plain");
    EXPECT_EQ(MessageCatalogue::GetMessage(empty, "", TextLanguage::Japanese), "");
}

// The message and root elements are never closed. Load must return a reason and keep none of the
// part it had parsed, so "Plain" comes back as the id and not as "Hi".
TEST(MessageCatalogueEmptyTest, BadXmlLeavesTheDocumentEmptyWithAReason) {
    pugi::xml_document doc;
    const std::string reason = MessageCatalogue::Load(
        doc, "<m><message id=\"Plain\"><content Language=\"en-US\">Hi</content>");
    EXPECT_NE(reason, "");
    EXPECT_FALSE(doc.first_child());
    EXPECT_EQ(MessageCatalogue::GetMessage(doc, "Plain", TextLanguage::English), "Plain");
}

// The empty id is searched for like any other id. It comes back empty only when no message carries
// it.
TEST(MessageCatalogueEmptyTest, TheEmptyIdFindsAMessageOfThatId) {
    pugi::xml_document doc;
    ASSERT_EQ(
        MessageCatalogue::Load(
            doc, R"(<m><message id=""><content Language="en-US">blank</content></message></m>)"),
        "");
    EXPECT_EQ(MessageCatalogue::GetMessage(doc, "", TextLanguage::English), "blank");
}

TEST(TextLanguagePrefixTest, MatchesTheFirstTwoLettersOfTheNamesInAnyCase) {
    struct Case {
        const char* text;
        std::optional<TextLanguage> expected;
    };
    // "unknown" matches through its letters "un", and a string of one letter or none has no prefix
    // to match. "日本" begins with bytes of a multi-byte character, which match no language name.
    const Case cases[] = {{"enHello", TextLanguage::English},
                          {"JAこんにちは", TextLanguage::Japanese},
                          {"Ja", TextLanguage::Japanese},
                          {"unknown", TextLanguage::Unknown},
                          {"eN", TextLanguage::English},
                          {"e", std::nullopt},
                          {"", std::nullopt},
                          {"frBonjour", std::nullopt},
                          {"日本", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(TextLanguageFromPrefix(c.text), c.expected) << c.text;
}

}  // namespace
