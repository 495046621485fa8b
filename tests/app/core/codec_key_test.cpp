#include "app/core/codec_key.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "app/core/encryption_tips.h"
#include "app/core/local_save_data.h"
#include "app/core/local_save_data_json.h"
#include "engine/core/log.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(OSTRELLE_TEST_FIXTURES) / "codec";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a key file as the program would leave it: private.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ::chmod(file.c_str(), 0600);
}

mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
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

// One Base64 digit inside the element changed: the same length, another integer.
std::string FlipInside(std::string text, const std::string& element) {
    const auto at = text.find("<" + element + ">") + element.size() + 2 + 40;
    text[at] = text[at] == 'A' ? 'B' : 'A';
    return text;
}

// Works on copies of the committed test key; only the recovery cases generate pairs.
class CodecKeyTest : public testing::Test {
protected:
    void SetUp() override {
        fixtureText_ = ReadText(kFixtures / "codec-key.xml");
        ASSERT_EQ(fixtureText_.size(), 1679u);
    }
    void TearDown() override { EncryptionTips::SetKeyFile({}); }
    // A private copy of the test key, so that nothing touches the source tree's file.
    fs::path CopyOfFixture(const std::string& name) const {
        const fs::path file = dir_ / name;
        WriteText(file, fixtureText_);
        return file;
    }

    const testing_support::TemporaryFolder dir_{"codec-key"};
    std::string fixtureText_;
};

// Stored settings must stay readable by later builds given the same pair.
TEST_F(CodecKeyTest, RecordStoredEarlierStillDecrypts) {
    EncryptionTips::SetKeyFile(CopyOfFixture("codec-key.xml"));
    std::string stored = ReadText(kFixtures / "default-record.txt");
    while (!stored.empty() && stored.back() == '\n') stored.pop_back();
    const auto json = EncryptionTips::DecryptBigData(stored);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, SerializeLocalSaveData(LocalSaveData()));
}

// Texts that can never be a key file; the cheap parse catches them.
TEST_F(CodecKeyTest, MalformedKeyTextsAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> edit;
        const char* reason;
    };
    const Case cases[] = {
        {"empty, as a kill during the first write used to leave it",
         [](const std::string&) { return std::string(); }, "malformed XML"},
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
        {"modulus of another key", [](const std::string& t) { return FlipInside(t, "Modulus"); },
         "P times Q is not the Modulus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.edit(fixtureText_);
        const auto imported = CodecKey::ImportCheckedPrivateKeyText(text);
        EXPECT_FALSE(imported.key);
        EXPECT_NE(imported.error.find(c.reason), std::string::npos) << imported.error;
    }
}

// Tampered texts that parse, and that a plain import takes: only the whole check finds
// them. With an exponent of 1 a "ciphertext" is the padded settings in clear; with any
// other wrong integer every save would write an entry that never decrypts.
TEST_F(CodecKeyTest, TamperedKeysPassTheImportButNotTheCheck) {
    const auto exponent = [](const char* base64) {
        return [base64](const std::string& t) {
            return Replace(t, "<Exponent>AQAB</Exponent>",
                           std::string("<Exponent>") + base64 + "</Exponent>");
        };
    };
    const auto flip = [](const char* element) {
        return [element](const std::string& t) { return FlipInside(t, element); };
    };
    const std::pair<const char*, std::function<std::string(const std::string&)>> cases[] = {
        {"exponent 1", exponent("AQ==")},
        {"exponent 0", exponent("AA==")},
        {"exponent 2", exponent("Ag==")},
        {"exponent of eight 0xFF bytes", exponent("//////////8=")},
        {"DP changed", flip("DP")},
        {"DQ changed", flip("DQ")},
        {"InverseQ changed", flip("InverseQ")},
        {"D changed", flip("D")},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        const std::string text = edit(fixtureText_);
        ASSERT_NE(text, fixtureText_);
        EXPECT_TRUE(CodecKey::ImportPrivateKeyText(text).key) << "the plain import takes it";
        const auto checked = CodecKey::ImportCheckedPrivateKeyText(text);
        EXPECT_FALSE(checked.key);
        EXPECT_FALSE(checked.error.empty());
    }
    EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(fixtureText_).key) << "the test key passes";
}

// Whatever is found at the key file's place, if it can never be a key the codec keeps it
// aside, says so in one line and goes on with a new pair: settings can be saved again.
TEST_F(CodecKeyTest, UnusableKeyFilesAreKeptAsideAndReplacedByANewPair) {
    const std::string oldEntry = [&] {
        EncryptionTips::SetKeyFile(CopyOfFixture("original.xml"));
        return EncryptionTips::EncryptBigData(std::string("{\"Language\":22}")).value();
    }();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"an empty file", [](const fs::path& f) { WriteText(f, ""); }, "malformed XML"},
        {"exponent 1",
         [&](const fs::path& f) {
             WriteText(f, Replace(fixtureText_, "<Exponent>AQAB</Exponent>",
                                  "<Exponent>AQ==</Exponent>"));
         },
         "the key's integers do not make a valid RSA key pair"},
        {"a directory", [](const fs::path& f) { fs::create_directory(f); }, "is a directory"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is a FIFO"},
        {"a link to nowhere", [&](const fs::path& f) { fs::create_symlink(dir_ / "nowhere", f); },
         "is a link to a missing file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir_ / c.name;
        fs::create_directory(sub);
        const fs::path file = sub / "codec-key.xml";
        c.plant(file);
        EncryptionTips::SetKeyFile(file);
        engine::LogCapture capture;
        // Run where a hang shows as a failure: opening a FIFO used to wait for a writer.
        auto encrypted = std::async(std::launch::async, [] {
            return EncryptionTips::EncryptBigData(std::string("{\"Language\":10}"));
        });
        if (encrypted.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
            if (writer >= 0) ::close(writer);
            FAIL() << "the codec blocked on the key file";
        }
        const auto entry = encrypted.get();
        ASSERT_TRUE(entry);
        EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "{\"Language\":10}");
        const fs::path aside = sub / "codec-key.xml.corrupt-1";
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_TRUE(
            capture.Contains("CodecKey::LoadPublicKey(): " + file.string() + ": " + c.reason))
            << capture.lines()[0];
        EXPECT_TRUE(
            capture.Contains("; moved it to " + aside.string() + " and made a new key pair"))
            << capture.lines()[0];
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << "what was there is kept";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(ModeOf(file), 0600u);
        EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(ReadText(file)).key);
        EXPECT_NE(ReadText(file), fixtureText_);
        EXPECT_EQ(EncryptionTips::DecryptBigData(oldEntry), std::nullopt) << "a pair of its own";
    }
}

// A key file damaged while the program runs is put back from the pair in use, so the
// settings stored with that pair stay readable.
TEST_F(CodecKeyTest, AKeyFileDamagedWhileInUseGetsThePairInUseBack) {
    const fs::path file = CopyOfFixture("codec-key.xml");
    EncryptionTips::SetKeyFile(file);
    const auto entry = EncryptionTips::EncryptBigData(std::string("kept readable"));
    ASSERT_TRUE(entry);
    WriteText(file, "");
    engine::LogCapture capture;
    EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "kept readable");
    EXPECT_EQ(ReadText(file), fixtureText_);
    EXPECT_EQ(ReadText(dir_ / "codec-key.xml.corrupt-1"), "");
    EXPECT_EQ(capture.Count("; moved it to " + (dir_ / "codec-key.xml.corrupt-1").string() +
                            " and wrote the key pair in use back"),
              1);
}

// The checked keys are kept while the file holds the same text, and only then: another
// pair of the same length written over it is used at once.
TEST_F(CodecKeyTest, AnotherPairWrittenOverTheFileIsUsedAtOnce) {
    const fs::path file = CopyOfFixture("codec-key.xml");
    EncryptionTips::SetKeyFile(file);
    ASSERT_TRUE(EncryptionTips::EncryptBigData(std::string("with the first pair")));
    const auto other = CodecKey::GeneratePrivateKeyText();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->size(), fixtureText_.size());
    WriteText(dir_ / "other.xml", *other);
    EncryptionTips::SetKeyFile(dir_ / "other.xml");
    const auto entry = EncryptionTips::EncryptBigData(std::string("with the second pair"));
    ASSERT_TRUE(entry);

    EncryptionTips::SetKeyFile(file);
    EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), std::nullopt);
    WriteText(file, *other);  // in place: same inode, same size
    EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "with the second pair");
}

TEST_F(CodecKeyTest, AKeyFileOthersMayReadIsMadePrivateWithOneLine) {
    const fs::path file = CopyOfFixture("codec-key.xml");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    engine::LogCapture capture;
    CodecKey::TightenFileMode(file);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"warning: CodecKey: " + file.string() +
                                                        " was open to other users (mode 0644); "
                                                        "made it 0600"});
    CodecKey::TightenFileMode(file);
    CodecKey::TightenFileMode(dir_ / "absent.xml");
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(ReadText(file), fixtureText_);
    EXPECT_FALSE(fs::exists(dir_ / "absent.xml")) << "nothing is made";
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

namespace {

std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// What a preparation leaves at the key file's place, whatever it found there.
TEST_F(CodecKeyTest, APreparationLeavesACheckedPairWhereverOneCanBeHad) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> plant;  // the key file in a fresh folder
        bool ready;
        std::vector<std::string> files;
        bool keepsTheTestKey;
    };
    const Case cases[] = {
        {"no file",
         [](const fs::path& d) { return d / "codec-key.xml"; },
         true,
         {"codec-key.xml", "codec-key.xml.checked"},
         false},
        {"the test key",
         [&](const fs::path& d) {
             WriteText(d / "codec-key.xml", fixtureText_);
             return d / "codec-key.xml";
         },
         true,
         {"codec-key.xml", "codec-key.xml.checked"},
         true},
        {"a damaged file",
         [](const fs::path& d) {
             WriteText(d / "codec-key.xml", "<RSAKeyValue>");
             return d / "codec-key.xml";
         },
         true,
         {"codec-key.xml", "codec-key.xml.checked", "codec-key.xml.corrupt-1"},
         false},
        {"a key that fails only the full check",
         [&](const fs::path& d) {
             WriteText(d / "codec-key.xml", Replace(fixtureText_, "<Exponent>AQAB</Exponent>",
                                                    "<Exponent>AQ==</Exponent>"));
             return d / "codec-key.xml";
         },
         true,
         {"codec-key.xml", "codec-key.xml.checked", "codec-key.xml.corrupt-1"},
         false},
        {"a folder that cannot be made",
         [](const fs::path& d) {
             WriteText(d / "blocker", "");
             return d / "blocker" / "codec-key.xml";
         },
         false,
         {"blocker"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir_ / c.name;
        fs::create_directory(sub);
        const fs::path file = c.plant(sub);
        engine::LogCapture capture;
        CodecKey::Preparation preparation(file);
        EXPECT_EQ(preparation.Wait(), c.ready);
        EXPECT_TRUE(preparation.done());
        EXPECT_EQ(NamesIn(sub), c.files);
        if (!c.ready) {
            EXPECT_EQ(capture.Count("CodecKey::Preparation: " + file.string()), 1);
            continue;
        }
        const std::string text = ReadText(file);
        EXPECT_EQ(text == fixtureText_, c.keepsTheTestKey);
        EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(text).key) << text;
        EXPECT_EQ(ModeOf(file), 0600u);
        // The prepared pair is the one the codec then uses, and the file stays as it is.
        EncryptionTips::SetKeyFile(file);
        const auto entry = EncryptionTips::EncryptBigData(std::string("after the preparation"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "after the preparation");
        EXPECT_EQ(ReadText(file), text);
    }
}

// A save that comes while the pair is still being made waits for it and uses it: one pair,
// one file, whichever thread gets there first.
TEST_F(CodecKeyTest, ASaveDuringThePreparationWaitsAndUsesThePreparedPair) {
    const fs::path file = dir_ / "codec-key.xml";
    EncryptionTips::SetKeyFile(file);
    engine::LogCapture capture;
    CodecKey::Preparation preparation(file);
    const auto entry = EncryptionTips::EncryptBigData(std::string("{\"Language\":10}"));
    ASSERT_TRUE(entry);
    const std::string text = ReadText(file);
    EXPECT_TRUE(preparation.Wait());
    EXPECT_EQ(ReadText(file), text) << "the pair was made once";
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"codec-key.xml", "codec-key.xml.checked"}));
    EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "{\"Language\":10}");
    EXPECT_EQ(capture.Count("CodecKey"), 0);
}

// At start the stored settings are read while the preparation still checks the existing key
// in full: the read does not wait for that check, a save does.
TEST_F(CodecKeyTest, AReadDuringThePreparationOfAnExistingKeyDoesNotWaitForItsCheck) {
    using namespace std::chrono_literals;
    const fs::path file = CopyOfFixture("codec-key.xml");
    EncryptionTips::SetKeyFile(file);
    std::string stored = ReadText(kFixtures / "default-record.txt");
    while (!stored.empty() && stored.back() == '\n') stored.pop_back();
    std::promise<void> release, holding;
    std::shared_future<void> released = release.get_future().share();
    engine::LogCapture capture;
    CodecKey::Preparation preparation(file, [released, &holding] {
        holding.set_value();
        released.wait_for(30s);
    });
    // The worker must hold the key file before the save starts: a save that gets there first
    // checks the key itself and has nothing to wait for.
    ASSERT_EQ(holding.get_future().wait_for(30s), std::future_status::ready);
    auto read =
        std::async(std::launch::async, [&] { return EncryptionTips::DecryptBigData(stored); });
    const bool readWaited = read.wait_for(5s) != std::future_status::ready;
    auto save = std::async(std::launch::async,
                           [] { return EncryptionTips::EncryptBigData(std::string("saved")); });
    const bool saveWaited = save.wait_for(200ms) != std::future_status::ready;
    release.set_value();
    EXPECT_FALSE(readWaited) << "the read waited for the full check";
    EXPECT_TRUE(saveWaited) << "the save did not wait for the full check";
    EXPECT_EQ(read.get(), SerializeLocalSaveData(LocalSaveData()));
    EXPECT_TRUE(preparation.Wait());
    const auto saved = save.get();
    ASSERT_TRUE(saved);
    EXPECT_EQ(EncryptionTips::DecryptBigData(*saved), "saved");
    EXPECT_EQ(ReadText(file), fixtureText_);
    EXPECT_EQ(capture.Count("CodecKey"), 0);
}

// A preparation stopped at once (the program quits during start-up) leaves either nothing
// or a whole pair, never a part of one, and says nothing; the next use makes a pair.
TEST_F(CodecKeyTest, AStoppedPreparationLeavesNoPartOfAPair) {
    const fs::path file = dir_ / "codec-key.xml";
    engine::LogCapture capture;
    { CodecKey::Preparation stopped(file); }
    const auto left = NamesIn(dir_);
    if (!left.empty()) {
        EXPECT_EQ(left, (std::vector<std::string>{"codec-key.xml", "codec-key.xml.checked"}));
        EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(ReadText(file)).key);
    }
    EXPECT_EQ(capture.Count("CodecKey"), 0);
    EncryptionTips::SetKeyFile(file);
    const auto entry = EncryptionTips::EncryptBigData(std::string("later"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "later");
}

namespace {

// The check record of a key text as the codec writes it: a SHA-256 of the text after a label
// naming the check and the key size.
std::string RecordOf(const std::string& text) {
    const std::string data =
        "codec key pair, full check 1, bits " + std::to_string(CodecKey::KeyBits) + "\n" + text;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr), 1);
    std::string record = "sha256 ";
    char hex[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        record += hex;
    }
    return record + "\n";
}

}  // namespace

// A start checks a key in full only when its bytes are not the ones recorded as checked:
// whatever changed (the key, the record), the key is checked again, and one that fails is
// kept aside as without a record.
TEST_F(CodecKeyTest, AKeyIsCheckedInFullAgainUnlessItsRecordNamesItsBytes) {
    const std::string failing =
        Replace(fixtureText_, "<Exponent>AQAB</Exponent>", "<Exponent>AQ==</Exponent>");
    const auto other = CodecKey::GeneratePrivateKeyText();
    ASSERT_TRUE(other);
    struct Case {
        const char* name;
        std::string key, record;  // what a start finds; an empty record: none
        bool keptAside;
    };
    const Case cases[] = {
        {"the recorded key", fixtureText_, RecordOf(fixtureText_), false},
        {"no record", fixtureText_, "", false},
        {"a damaged record", fixtureText_, "sha256 0123\n", false},
        {"another sound pair over the recorded key", *other, RecordOf(fixtureText_), false},
        {"a failing key over the recorded key", failing, RecordOf(fixtureText_), true},
        {"a failing key, the record of a failing key one digit away", FlipInside(failing, "D"),
         RecordOf(failing), true},
        {"a failing key with no record", failing, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir_ / c.name;
        fs::create_directory(sub);
        const fs::path file = sub / "codec-key.xml", record = sub / "codec-key.xml.checked";
        WriteText(file, c.key);
        if (!c.record.empty()) WriteText(record, c.record);
        CodecKey::ForgetCheckedPairs();  // a new start
        engine::LogCapture capture;
        CodecKey::Preparation preparation(file);
        ASSERT_TRUE(preparation.Wait());

        const std::string now = ReadText(file);
        EXPECT_EQ(fs::exists(sub / "codec-key.xml.corrupt-1"), c.keptAside);
        EXPECT_EQ(capture.Count("moved it to"), c.keptAside ? 1 : 0);
        if (c.keptAside) EXPECT_EQ(ReadText(sub / "codec-key.xml.corrupt-1"), c.key);
        EXPECT_EQ(now == c.key, !c.keptAside);
        EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(now).key);
        // What is there now is recorded, privately, and used by the codec.
        EXPECT_EQ(ReadText(record), RecordOf(now));
        EXPECT_EQ(ModeOf(record), 0600u);
        EncryptionTips::SetKeyFile(file);
        const auto entry = EncryptionTips::EncryptBigData(std::string("checked"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(EncryptionTips::DecryptBigData(*entry), "checked");
    }
    CodecKey::ForgetCheckedPairs();
}

// The record is what spares the check: bytes it names are taken with the cheap checks only
// (whoever can write the record can write any sound key of their own beside it anyway).
TEST_F(CodecKeyTest, ARecordedKeyIsNotCheckedAgain) {
    const std::string failing =
        Replace(fixtureText_, "<Exponent>AQAB</Exponent>", "<Exponent>AQ==</Exponent>");
    const fs::path file = dir_ / "codec-key.xml";
    WriteText(file, failing);
    WriteText(dir_ / "codec-key.xml.checked", RecordOf(failing));
    CodecKey::ForgetCheckedPairs();
    CodecKey::Preparation preparation(file);
    EXPECT_TRUE(preparation.Wait());
    EXPECT_EQ(ReadText(file), failing);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"codec-key.xml", "codec-key.xml.checked"}));
    CodecKey::ForgetCheckedPairs();
}
