/*
 * Checks that EncryptionTips turns text or bytes into 256-byte RSA blocks holding up to 245 plain
 * bytes each, carries text results as Base64, and gets the data back or gives std::nullopt. The
 * key path is shared by the whole process, so the fixture selects its copy of the test key again
 * before each test, which lets a test switch keys. Derived fixtures reuse that set-up for the
 * length cases and for exchanging blocks with the openssl command. The last two tests cover Base64
 * and UTF-8 decoding alone and need no key.
 */
#include "app/core/encryption_tips.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "app/core/codec_key.h"
#include "engine/core/log.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const fs::path& file) {
    const std::string text = ReadText(file);
    return Bytes(text.begin(), text.end());
}

// Printable ASCII, so that the text forms carry it unchanged; differs between blocks.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    // The bytes run from '!' (33) to 'z' (122), as the remainder is 0 to 89. Byte 0 is 33; byte
    // 245, the first of the second block, is 33 + (1715 + 1) % 90 = 39, so swapped blocks would be
    // noticed.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>('!' + (i * 7 + i / 245) % 90);
    return bytes;
}

// Most cases use a copy of the committed test key, so that a run of one test at a time
// (as ctest does) generates no key. One test generates a pair on first use; the wrong-key
// case gets a second pair, made by two racing creators.
class EncryptionTipsTest : public testing::Test {
protected:
    // GoogleTest calls this once for each suite, and the derived fixtures inherit it, so the
    // static members below are filled anew for the length and openssl suites.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing_support::TemporaryFolder>("codec");
        dir_ = folder_->path();
        keyFile_ = dir_ / "test-key.xml";
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec" / "codec-key.xml", keyFile_);
        // Private, as the program keeps its key files (a readable one is tightened, and logged).
        fs::permissions(keyFile_, fs::perms::owner_read | fs::perms::owner_write);
    }

    // The key path is cleared first so that it does not point into a folder being deleted.
    // otherKeyFile_ must go with the folder: a value kept for the next suite would name a deleted
    // file, and OtherKeyFile() would not make a new one.
    static void TearDownTestSuite() {
        EncryptionTips::SetKeyFile({});
        otherKeyFile_.reset();
        folder_.reset();
    }

    void SetUp() override { EncryptionTips::SetKeyFile(keyFile_); }

    // The second pair, created once per run of the suite (its folder) by two threads racing
    // for the same new file.
    static const fs::path& OtherKeyFile() {
        if (!otherKeyFile_)
            otherKeyFile_ = [] {
                const fs::path path = dir_ / "other" / "codec-key.xml";
                std::optional<std::string> a, b;
                // Each thread writes its own variable, and both are read only after the joins, so
                // the race is confined to the disk. The folder "other" does not exist yet, so its
                // creation is raced too.
                std::thread first([&] { a = CodecKey::ReadOrCreateFile(path); });
                std::thread second([&] { b = CodecKey::ReadOrCreateFile(path); });
                first.join();
                second.join();
                EXPECT_TRUE(a && b);
                // Both creators end up with the one pair on disk.
                EXPECT_EQ(a, b);
                EXPECT_EQ(a, ReadText(path));
                return path;
            }();
        return *otherKeyFile_;
    }

    static std::string Decrypted(const std::string& text) {
        const auto plain = EncryptionTips::DecryptBigData(text);
        EXPECT_TRUE(plain);
        return plain.value_or("<none>");
    }

    static inline std::unique_ptr<testing_support::TemporaryFolder> folder_;
    static inline fs::path dir_;
    static inline fs::path keyFile_;
    static inline std::optional<fs::path> otherKeyFile_;
};

TEST_F(EncryptionTipsTest, KeyFileIsGeneratedOnFirstUseWithMode0600) {
    const fs::path configDir = dir_ / "config";
    const fs::path generated = configDir / "codec-key.xml";
    ASSERT_FALSE(fs::exists(generated));
    EncryptionTips::SetKeyFile(generated);
    const auto first = EncryptionTips::EncryptBigData(std::string("first use"));
    ASSERT_TRUE(first);
    EXPECT_EQ(Decrypted(*first), "first use");

    struct stat dirStat {};
    ASSERT_EQ(::stat(configDir.c_str(), &dirStat), 0);
    EXPECT_EQ(dirStat.st_mode & 07777, 0700u);
    struct stat st {};
    ASSERT_EQ(::stat(generated.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string privateText = ReadText(generated);
    EXPECT_EQ(privateText.size(), 1679u);
    EXPECT_EQ(privateText.find_first_of(" \t\r\n"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(privateText.rfind("<RSAKeyValue><Modulus>", 0), 0u);
    const auto publicText = CodecKey::PublicKeyText(privateText);
    ASSERT_TRUE(publicText);
    // A 2048-bit modulus is 256 bytes, or 344 Base64 characters; with the 4 of the exponent and 67
    // of tags (27 for RSAKeyValue, 19 for Modulus, 21 for Exponent) that makes 415.
    EXPECT_EQ(publicText->size(), 415u);
    EXPECT_NE(publicText->find("<Exponent>AQAB</Exponent>"), std::string::npos);
    EXPECT_EQ(publicText->find("<D>"), std::string::npos);

    // Later calls read the same file instead of making a new pair.
    ASSERT_TRUE(EncryptionTips::EncryptBigData(std::string("again")));
    EXPECT_EQ(ReadText(generated), privateText);
    // A pair of its own: the test key cannot read its texts.
    EncryptionTips::SetKeyFile(keyFile_);
    EXPECT_EQ(EncryptionTips::DecryptBigData(*first), std::nullopt);
}

// A plaintext length and the Base64 length it must give. Base64 writes 4 characters for each 3
// bytes begun: one block of 256 bytes gives 86 * 4 = 344, two give 171 * 4 = 684 and three give
// 256 * 4 = 1024.
struct SizeCase {
    std::size_t bytes;
    std::size_t base64Chars;
};

class EncryptionTipsSizeTest : public EncryptionTipsTest,
                               public testing::WithParamInterface<SizeCase> {};

TEST_P(EncryptionTipsSizeTest, BlockCountFollowsTheByteLength) {
    const SizeCase c = GetParam();
    const Bytes plain = Pattern(c.bytes);
    const std::string text(plain.begin(), plain.end());
    const auto encrypted = EncryptionTips::EncryptBigData(text);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->size(), c.base64Chars);
    EXPECT_EQ(Decrypted(*encrypted).size(), c.bytes);

    // Block i holds exactly the bytes i * 245 up to (i + 1) * 245.
    const auto blocks = EncryptionTips::EncryptBigData(plain);
    ASSERT_TRUE(blocks);
    // Adding 244 before the division rounds up: 245 bytes give 489 / 245 = 1 block, 246 give 490 /
    // 245 = 2. A block holds 245 bytes because PKCS #1 v1.5 padding takes at least 11 of the 256.
    ASSERT_EQ(blocks->size(), (c.bytes + 244) / 245 * 256);
    for (std::size_t i = 0; i * 256 < blocks->size(); ++i) {
        const Bytes block(blocks->begin() + i * 256, blocks->begin() + (i + 1) * 256);
        const auto chunk = EncryptionTips::DecryptBigData(block);
        ASSERT_TRUE(chunk);
        // The last block may be short: for 246 bytes block 1 ends at min(246, 490) = 246 and holds
        // one byte.
        const std::size_t end = std::min(c.bytes, (i + 1) * 245);
        EXPECT_EQ(*chunk, Bytes(plain.begin() + i * 245, plain.begin() + end)) << "block " << i;
    }
    EXPECT_EQ(EncryptionTips::DecryptBigData(*blocks), plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EncryptionTipsSizeTest,
                         testing::Values(SizeCase{1, 344}, SizeCase{193, 344}, SizeCase{245, 344},
                                         SizeCase{246, 684}, SizeCase{490, 684},
                                         SizeCase{491, 1024}));

TEST_F(EncryptionTipsTest, JapaneseTextIsCutByUtf8Bytes) {
    // 82 kana are 82 characters but 246 bytes: two blocks.
    std::string text;
    for (int i = 0; i < 82; ++i) text += "\xE3\x81\x82";  // U+3042
    ASSERT_EQ(text.size(), 246u);
    // The last kana takes bytes 243 to 245, so its first two bytes end block one and the third,
    // 0x82, is the whole of block two.
    const auto encrypted = EncryptionTips::EncryptBigData(text);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->size(), 684u);
    // The cut at byte 245 splits a kana; the pieces join again before UTF-8 decoding.
    EXPECT_EQ(Decrypted(*encrypted), text);
}

TEST_F(EncryptionTipsTest, EmptyInEmptyOut) {
    // The comparison is with a present, empty value, which std::nullopt would not equal: empty
    // input is a success and not a failure.
    EXPECT_EQ(EncryptionTips::EncryptBigData(std::string()), std::string());
    EXPECT_EQ(EncryptionTips::DecryptBigData(std::string()), std::string());
    EXPECT_EQ(EncryptionTips::EncryptBigData(Bytes()), Bytes());
    EXPECT_EQ(EncryptionTips::DecryptBigData(Bytes()), Bytes());
}

TEST_F(EncryptionTipsTest, SameTextEncryptsDifferentlyEachTime) {
    const std::string text = R"({"Language":22,"Options":{"MtDistance":2.5}})";
    // PKCS #1 v1.5 encryption fills its padding with random bytes, so equal texts must not give
    // equal blocks.
    const auto a = EncryptionTips::EncryptBigData(text);
    const auto b = EncryptionTips::EncryptBigData(text);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(Decrypted(*a), text);
    EXPECT_EQ(Decrypted(*b), text);
}

TEST_F(EncryptionTipsTest, InvalidUtf8PlaintextDecodesToReplacementCharacters) {
    // Encrypted through the byte form but decrypted through the text form, where the UTF-8
    // decoding happens. 0xFF gives one replacement, the cut-off E3 81 one for the pair, and ED A0
    // 80, a surrogate, one for each byte.
    const Bytes plain = {'a', 0xFF, 'b', 0xE3, 0x81, 'c', 0xED, 0xA0, 0x80};
    const auto blocks = EncryptionTips::EncryptBigData(plain);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(Decrypted(EncryptionTips::ToBase64(*blocks)),
              "a\uFFFD"
              "b\uFFFD"
              "c\uFFFD\uFFFD\uFFFD");
}

TEST_F(EncryptionTipsTest, BrokenTextsGiveNoneAndLogNothing) {
    const auto one = EncryptionTips::EncryptBigData(std::string(100, 'x'));
    const auto two = EncryptionTips::EncryptBigData(std::string(300, 'y'));
    ASSERT_TRUE(one && two);
    ASSERT_EQ(two->size(), 684u);
    auto badBlock = EncryptionTips::FromBase64(*two).value();
    badBlock[256 + 40] ^= 0x01;  // the second block: no partial result from the first

    struct Case {
        const char* name;
        std::string text;
    };
    // 257 bytes encode to 344 characters, as many as a proper 256-byte block, so the decoded
    // length has to be checked and not just the text's. The "truncated" text is sound Base64 of
    // 340 / 4 * 3 = 255 bytes, while 343 characters already fail as Base64.
    const Case cases[] = {
        {"255 bytes", EncryptionTips::ToBase64(Pattern(255))},
        {"257 bytes", EncryptionTips::ToBase64(Pattern(257))},
        {"512 zero bytes", EncryptionTips::ToBase64(Bytes(512, 0))},
        {"invalid character", "*" + one->substr(1)},
        {"line break", one->substr(0, 76) + "\n" + one->substr(76)},
        {"length not a multiple of 4", one->substr(0, 343)},
        {"truncated", one->substr(0, 340)},
        {"second block altered", EncryptionTips::ToBase64(badBlock)},
    };
    engine::LogCapture capture;
    for (const Case& c : cases) {
        EXPECT_EQ(EncryptionTips::DecryptBigData(c.text), std::nullopt) << c.name;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(EncryptionTipsTest, TextFromAnotherKeyPairGivesNone) {
    EncryptionTips::SetKeyFile(OtherKeyFile());
    const auto foreign = EncryptionTips::EncryptBigData(std::string("from another build"));
    ASSERT_TRUE(foreign);
    EXPECT_EQ(Decrypted(*foreign), "from another build");

    EncryptionTips::SetKeyFile(keyFile_);
    engine::LogCapture capture;
    EXPECT_EQ(EncryptionTips::DecryptBigData(*foreign), std::nullopt);
    EXPECT_TRUE(capture.lines().empty()) << (capture.lines().empty() ? "" : capture.lines()[0]);
}

class OpenSslToolTest : public EncryptionTipsTest {
protected:
    void SetUp() override {
        EncryptionTipsTest::SetUp();
        // system() gives non-zero when the shell does not find the command. Skipping in SetUp()
        // also keeps the test body from running.
        if (std::system("openssl version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "no openssl command";
        }
        // The XML key as PEM, through the OpenSSL API.
        const auto key = CodecKey::ImportPrivateKeyText(ReadText(keyFile_));
        ASSERT_TRUE(key.key) << key.error;
        pub_ = dir_ / "pub.pem";
        priv_ = dir_ / "priv.pem";
        BIO* pub = BIO_new_file(pub_.c_str(), "w");
        BIO* priv = BIO_new_file(priv_.c_str(), "w");
        ASSERT_TRUE(pub && priv);
        EXPECT_EQ(PEM_write_bio_PUBKEY(pub, key.key.get()), 1);
        // With no cipher given the PEM is unencrypted, so the tool asks for no passphrase.
        EXPECT_EQ(
            PEM_write_bio_PrivateKey(priv, key.key.get(), nullptr, nullptr, 0, nullptr, nullptr),
            1);
        // Freeing the file BIOs flushes and closes them, so the tool finds complete files.
        BIO_free(pub);
        BIO_free(priv);
    }

    static int Run(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

    fs::path pub_, priv_;
};

TEST_F(OpenSslToolTest, BlockFromTheToolDecrypts) {
    const std::string plain = "{\"Language\":22} \xE3\x81\x82";
    WriteBytes(dir_ / "plain.bin", Bytes(plain.begin(), plain.end()));
    ASSERT_EQ(Run("openssl pkeyutl -encrypt -pubin -inkey " + pub_.string() +
                  " -pkeyopt rsa_padding_mode:pkcs1 -in " + (dir_ / "plain.bin").string() +
                  " -out " + (dir_ / "tool.bin").string()),
              0);
    const Bytes block = ReadBytes(dir_ / "tool.bin");
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(Decrypted(EncryptionTips::ToBase64(block)), plain);
}

TEST_F(OpenSslToolTest, BlockFromTheCodecDecryptsWithTheTool) {
    const Bytes plain = Pattern(245);
    const auto block = EncryptionTips::EncryptBigData(plain);
    ASSERT_TRUE(block);
    WriteBytes(dir_ / "codec.bin", *block);
    ASSERT_EQ(Run("openssl pkeyutl -decrypt -inkey " + priv_.string() +
                  " -pkeyopt rsa_padding_mode:pkcs1 -in " + (dir_ / "codec.bin").string() +
                  " -out " + (dir_ / "back.bin").string()),
              0);
    EXPECT_EQ(ReadBytes(dir_ / "back.bin"), plain);
}

}  // namespace

namespace {

TEST(EncryptionTipsBase64Test, StandardAlphabetWithPaddingAndStrictDecoding) {
    // The last vector covers both symbols outside letters and digits: FB FF BF splits into the
    // 6-bit values 62, 63, 62, 63, which are "+/+/".
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff\xbf", "+/+/"}};
    for (const auto& [plain, encoded] : vectors) {
        const std::string text(plain);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(EncryptionTips::ToBase64(bytes), encoded);
        EXPECT_EQ(EncryptionTips::FromBase64(encoded), bytes) << encoded;
    }
    // The decoder must take no whitespace, no '-' or '_' of the URL alphabet, no missing or
    // surplus padding and no padding before the last group.
    for (const char* bad : {"Zg=", "Zg", "Zm9v\n", " Zm9v", "Zm9-", "Zm9_", "Z===", "Zg=a", "=Zm9",
                            "Zm==Zm9v", "Zm9v====",
                            "\xC3\xA9"
                            "Zm"}) {
        EXPECT_EQ(EncryptionTips::FromBase64(bad), std::nullopt) << bad;
    }
}

TEST(EncryptionTipsUtf8Test, EachMaximalInvalidSubpartBecomesOneReplacement) {
    const std::string r = "\uFFFD";
    // A maximal subpart is the longest run that could still have begun a valid sequence. F0 9F 98
    // lacks just its last byte and gives one replacement. After E0 a second byte below A0 is not
    // allowed, so E0 80 AF gives three. The case with a zero byte passes its length, because a
    // plain literal would end there.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xE3\x81\x82 \xF0\x9F\x98\x80", "plain \xE3\x81\x82 \xF0\x9F\x98\x80"},
        {"\x80", r},      // lone continuation byte
        {"\xE3\x81", r},  // truncated at the end
        {"\xE3\x81"
         "a",
         r + "a"},  // truncated before an ASCII byte
        {"\xF0\x9F\x98"
         "\xE3\x81\x82",
         r + "\xE3\x81\x82"},
        {"\xC0\xAF", r + r},                  // overlong lead byte
        {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(EncryptionTips::DecodeUtf8(std::vector<std::uint8_t>(in.begin(), in.end())), out);
    }
}

}  // namespace
