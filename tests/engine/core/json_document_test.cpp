/*
 * Checks what JsonDocument::Parse accepts, where it reports a fault and how it limits nesting and
 * message length, then which numbers JsonFloat converts. Parse returns an empty result on failure
 * and describes the fault in the caller's error string.
 */
#include "engine/core/json_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

TEST(JsonDocument, FaultsNameTheirLineAndColumn) {
    const struct {
        std::string text;
        const char* error;  // nullptr: parses
    } cases[] = {
        {R"({"a": [1, 2.5, "x", null, true]})", nullptr},
        {"{\n  \"frame\": 1,\n  \"tap\": [1e400, 0]\n}",
         "line 3, column 11: the number 1e400 is out of range"},
        {"[-1e400]", "line 1, column 2: the number -1e400 is out of range"},
        {"{\"a\": 1,}", "line 1, column 9: not valid JSON: syntax error while parsing object key"},
        {"", "line 1, column 1: not valid JSON: syntax error while parsing value"},
        {"{} {}", "line 1, column 4: not valid JSON: syntax error while parsing value"},
        {std::string(513, '[') + std::string(513, ']'),
         "line 1, column 513: nested more than 512 levels deep"},
        // Brackets inside strings are text, not nesting.
        {"[\"" + std::string(600, '[') + "\"]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string error;
        const auto json = JsonDocument::Parse(c.text, error);
        if (!c.error) {
            EXPECT_TRUE(json.has_value()) << error;
            continue;
        }
        EXPECT_FALSE(json.has_value());
        // Compares just the start of the message, so text the parser adds after it may vary.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(JsonDocument, NestingFarBeyondTheLimitIsAnErrorNotACrash) {
    // Deep enough to overflow the stack of anything that walks or copies it recursively.
    const std::string deep = "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    std::string error;
    EXPECT_FALSE(JsonDocument::Parse(deep, error));
    // The prefix is six characters long and its object is level 1, so the 512th bracket opens
    // level 513, at column 6 + 512 = 518.
    EXPECT_EQ(error, "line 1, column 518: nested more than 512 levels deep");
    EXPECT_TRUE(JsonDocument::Parse(std::string(512, '[') + std::string(512, ']'), error)) << error;
}

TEST(JsonDocument, AVeryLongBadTokenGivesAShortMessage) {
    std::string error;
    EXPECT_FALSE(JsonDocument::Parse("[\"" + std::string(100000, 'x') + "\\q\"]", error));
    EXPECT_LT(error.size(), 300u) << error;
    // Valid syntax, but too large for a double; the token of 100001 digits must not be quoted in
    // full.
    EXPECT_FALSE(JsonDocument::Parse("[1" + std::string(100000, '0') + "]", error));
    EXPECT_LT(error.size(), 300u) << error;
}

TEST(JsonFloat, TakesNumbersAFloatCanHold) {
    EXPECT_EQ(JsonFloat(Json(2.5)), 2.5f);
    EXPECT_EQ(JsonFloat(Json(-7)), -7.0f);
    EXPECT_EQ(JsonFloat(Json(3.0e38)), 3.0e38f);
    // 1e39 fits a double but exceeds the float maximum of about 3.4e38, so the result is empty
    // rather than infinity.
    EXPECT_FALSE(JsonFloat(Json(1e39)));
    EXPECT_FALSE(JsonFloat(Json(-1e300)));
    EXPECT_FALSE(JsonFloat(Json("1")));
}

}  // namespace
