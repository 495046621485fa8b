// Fuzzes the settings load path: stored text -> DecryptBigData -> DeserializeLocalSaveData,
// with the committed test key. Inputs that are not Base64 are taken as the JSON a save
// would have written: they are encrypted first, so the JSON reader is reached through the
// real path and not only with the few texts that happen to decrypt.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/encryption_tips.h"
#include "app/core/local_save_data.h"
#include "app/core/local_save_data_json.h"
#include "fuzz/fuzz_test_key.h"

namespace {

namespace fs = std::filesystem;

// Plaintexts up to a few records long (a record is about 200 bytes) go through the RSA round,
// a few microseconds a block with the fuzz build's key; longer ones go to the reader directly.
constexpr std::size_t kMaxEncryptedBytes = 1024;

[[noreturn]] void Fail(const char* what) {
    fuzz_support::Fail("settings_load_fuzz", what);
}

// What loading does with a stored text: none means "start from a fresh record".
std::optional<LocalSaveData> Load(const std::string& stored) {
    if (stored.empty()) return std::nullopt;
    const auto json = EncryptionTips::DecryptBigData(stored);
    if (!json || json->empty()) return std::nullopt;
    return DeserializeLocalSaveData(*json);
}

// A loaded record saves and loads again to exactly the same text.
void CheckStable(const LocalSaveData& record) {
    const std::string json = SerializeLocalSaveData(record);
    const auto again = DeserializeLocalSaveData(json);
    if (!again) Fail("a written record does not read back");
    if (SerializeLocalSaveData(*again) != json) Fail("a record changed on a second save");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseTestKey("settings_load_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (input.empty() || EncryptionTips::FromBase64(input)) {
        if (const auto record = Load(input)) CheckStable(*record);
        return 0;
    }

    if (size > kMaxEncryptedBytes) {
        if (const auto record = DeserializeLocalSaveData(input)) CheckStable(*record);
        return 0;
    }
    const auto stored = EncryptionTips::EncryptBigData(input);
    if (!stored) Fail("encryption failed");
    const auto json = EncryptionTips::DecryptBigData(*stored);
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (!json || *json != EncryptionTips::DecodeUtf8(bytes)) Fail("save and load differ");
    // What Load() does after decrypting, without paying for the decryption a second time.
    if (json->empty()) return 0;
    if (const auto record = DeserializeLocalSaveData(*json)) CheckStable(*record);
    return 0;
}
