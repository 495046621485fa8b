// Fuzzes the reader of the codec's key file: the input is a key file's text, imported as a
// public and as a private key and put through the whole check key files get. A text is either
// refused with a reason of one line or gives a key; a private key gives a public-key text that
// imports again; a text that passes the whole check, written as the key file, serves the codec
// as it stands (no key kept aside, no new pair) and carries a record there and back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "engine/core/log.h"
#include "fuzz/fuzz_test_key.h"

namespace {

namespace fs = std::filesystem;

fs::path g_keyFile;

[[noreturn]] void Fail(const char* what) {
    fuzz_support::Fail("codec_key_fuzz", what);
}

void CheckRefusal(const CodecKey::Imported& imported) {
    if (imported.key) return;
    if (imported.error.empty()) Fail("a key refused without a reason");
    if (imported.error.find('\n') != std::string::npos) Fail("a reason of more than one line");
}

// The codec reads the checked text from its file and uses it as it is.
void CheckServesTheCodec(std::string_view text) {
    {
        std::ofstream out(g_keyFile, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) Fail("cannot write the key file");
    }
    std::filesystem::permissions(g_keyFile, fs::perms::owner_read | fs::perms::owner_write);
    engine::LogCapture log;
    const std::string record = R"({"Language":22,"Options":{"MtDistance":3.0}})";
    const auto stored = EncryptionTips::EncryptBigData(record);
    if (!stored) Fail("a checked key does not encrypt");
    if (EncryptionTips::DecryptBigData(*stored) != record) Fail("a checked key loses a record");
    if (!log.lines().empty()) {
        std::fprintf(stderr, "codec_key_fuzz: %s\n", log.lines().front().c_str());
        Fail("a checked key file was not used as it stands");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseTestKey("codec_key_fuzz");
    g_keyFile = EncryptionTips::KeyFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    CheckRefusal(CodecKey::ImportPublicKeyText(text));

    const CodecKey::Imported privateKey = CodecKey::ImportPrivateKeyText(text);
    CheckRefusal(privateKey);
    const auto publicText = CodecKey::PublicKeyText(text);
    if (publicText.has_value() != (privateKey.key != nullptr))
        Fail("a public-key text from a text that is no private key, or none from one that is");
    if (publicText) {
        const CodecKey::Imported again = CodecKey::ImportPublicKeyText(*publicText);
        if (!again.key) Fail("the public-key text of a private key does not import");
        if (CodecKey::PublicKeyText(*publicText)) Fail("a public-key text taken as a private key");
    }

    // The whole check runs only on texts whose integers fit together (P times Q is the
    // Modulus), so this costs little for most inputs.
    const CodecKey::Imported checked = CodecKey::ImportCheckedPrivateKeyText(text);
    CheckRefusal(checked);
    if (checked.key && !privateKey.key) Fail("a checked key that does not import");
    if (checked.key) CheckServesTheCodec(text);
    return 0;
}
