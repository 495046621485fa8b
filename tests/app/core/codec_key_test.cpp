#include "app/core/codec_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "app/core/encryption_tips.h"
#include "app/core/local_save_data.h"
#include "app/core/local_save_data_json.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(OSTRELLE_TEST_FIXTURES) / "codec";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Works on the committed test key, so no key is generated here.
class CodecKeyTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ostrelle-codec-key-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fixtureText_ = ReadText(kFixtures / "codec-key.xml");
        ASSERT_EQ(fixtureText_.size(), 1679u);
    }
    void TearDown() override {
        EncryptionTips::SetKeyFile({});
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
    std::string fixtureText_;
};

// Stored settings must stay readable by later builds given the same pair.
TEST_F(CodecKeyTest, RecordStoredEarlierStillDecrypts) {
    EncryptionTips::SetKeyFile(kFixtures / "codec-key.xml");
    std::string stored = ReadText(kFixtures / "default-record.txt");
    while (!stored.empty() && stored.back() == '\n') stored.pop_back();
    const auto json = EncryptionTips::DecryptBigData(stored);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, SerializeLocalSaveData(LocalSaveData()));
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open) + open.size();
    return text.substr(start, text.find(close, start) - start);
}

TEST_F(CodecKeyTest, BrokenKeyFilesMakeTheCodecFailWithOneLogLine) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> edit;
        const char* reason;
    };
    const Case cases[] = {
        {"not XML", [](const std::string& t) { return t.substr(0, 500); }, "malformed XML"},
        {"other root",
         [](const std::string& t) {
             return Replace(Replace(t, "<RSAKeyValue>", "<Key>"), "</RSAKeyValue>", "</Key>");
         },
         "root element is not RSAKeyValue"},
        {"no D",
         [](const std::string& t) {
             return Replace(t, "<D>", "<X>").replace(t.rfind("</D>"), 4, "</X>");
         },
         "no D element"},
        {"short modulus",
         [](const std::string& t) { return Replace(t, "<Modulus>", "<Modulus>AAAA"); }, "Modulus"},
        {"Base64 broken", [](const std::string& t) { return Replace(t, "<DP>", "<DP>!"); },
         "DP is not Base64"},
        {"modulus of another key",
         [](std::string t) {
             // Same length, one digit changed: no longer the product of P and Q.
             const auto at = t.find("<Modulus>") + 9 + 100;
             t[at] = t[at] == 'A' ? 'B' : 'A';
             return t;
         },
         "P times Q is not the Modulus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "codec-key.xml";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.edit(fixtureText_);
        }
        EncryptionTips::SetKeyFile(file);
        engine::LogCapture capture;
        EXPECT_EQ(EncryptionTips::EncryptBigData(std::string("x")), std::nullopt);
        EXPECT_EQ(EncryptionTips::DecryptBigData(std::string("AAAA")), std::nullopt);
        EXPECT_EQ(EncryptionTips::DecryptBigData(std::vector<std::uint8_t>(256, 1)), std::nullopt);
        // One line per call.
        ASSERT_EQ(capture.lines().size(), 3u);
        EXPECT_EQ(capture.Count("CodecKey::LoadPublicKey(): " + file.string() + ": "), 1);
        EXPECT_EQ(capture.Count("CodecKey::LoadPrivateKey(): " + file.string() + ": "), 2);
        EXPECT_EQ(capture.Count(c.reason), 3) << capture.lines()[0];
    }
}

TEST_F(CodecKeyTest, UnreadableKeyFileIsReportedAndNotReplaced) {
    const fs::path file = dir_ / "codec-key.xml";
    fs::create_directory(file);  // a directory where the file should be
    EncryptionTips::SetKeyFile(file);
    engine::LogCapture capture;
    EXPECT_EQ(EncryptionTips::EncryptBigData(std::string("x")), std::nullopt);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.Contains("CodecKey::LoadPublicKey(): " + file.string() + ": cannot read"));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(CodecKeyTest, PublicTextHoldsOnlyModulusAndExponent) {
    const auto publicText = CodecKey::PublicKeyText(fixtureText_);
    ASSERT_TRUE(publicText);
    EXPECT_EQ(*publicText, "<RSAKeyValue><Modulus>" +
                               Between(fixtureText_, "<Modulus>", "</Modulus>") +
                               "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>");
    EXPECT_TRUE(CodecKey::ImportPublicKeyText(*publicText).key);
    // A public text is not enough to decrypt.
    const auto asPrivate = CodecKey::ImportPrivateKeyText(*publicText);
    EXPECT_FALSE(asPrivate.key);
    EXPECT_EQ(asPrivate.error, "no P element");
}

}  // namespace
