// Fuzzes the decoding side of the text codec: strict Base64, block checks, RSA PKCS#1 v1.5
// decryption and UTF-8 repair, with the committed test key (copied to a temp dir so that
// the codec never writes next to the sources).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "fuzz/fuzz_test_key.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    fuzz_support::Fail("decrypt_big_data_fuzz", what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseTestKey("decrypt_big_data_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto decoded = EncryptionTips::FromBase64(text);
    if (decoded) {
        // Strict decoding accepts only whole quads; re-encoding gives the same length and
        // the same bytes (the unused low bits of a padded quad may differ).
        const std::string again = EncryptionTips::ToBase64(*decoded);
        if (again.size() != text.size()) Fail("Base64 length changed");
        if (EncryptionTips::FromBase64(again) != decoded) Fail("Base64 bytes changed");
    }

    constexpr std::size_t kBlock = CodecKey::KeyBits / 8;
    const auto plain = EncryptionTips::DecryptBigData(text);
    if (plain) {
        if (!decoded) Fail("decrypted a text that is not Base64");
        if (decoded->size() % kBlock != 0) Fail("decrypted a partial block");
        // The result is valid UTF-8: repairing it again changes nothing.
        const std::vector<std::uint8_t> bytes(plain->begin(), plain->end());
        if (EncryptionTips::DecodeUtf8(bytes) != *plain) Fail("output is not valid UTF-8");
    }

    // The byte form on the raw input as well (mostly lengths that are no block multiple).
    const auto raw = EncryptionTips::DecryptBigData(std::vector<std::uint8_t>(data, data + size));
    if (raw && size % kBlock != 0) Fail("byte form decrypted a partial block");
    return 0;
}
