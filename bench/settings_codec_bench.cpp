// The settings codec as a save and a load use it: one record through the codec with the key
// file already checked (every call still reads the file), and the first use of a key file,
// which adds the full key check.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/encryption_tips.h"
#include "app/core/local_save_data.h"
#include "app/core/local_save_data_json.h"

namespace {

namespace fs = std::filesystem;

// A private copy of the committed test key, removed at exit.
struct TestKey {
    fs::path dir;
    TestKey() {
        char pattern[] = "/tmp/ostrelle-bench-key-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        Copy("codec-key.xml");
    }
    ~TestKey() {
        EncryptionTips::SetKeyFile({});
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path Copy(const std::string& name) const {
        const fs::path file = dir / name;
        fs::copy_file(
            fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tests/fixtures/codec/codec-key.xml",
            file, fs::copy_options::overwrite_existing);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        return file;
    }
};

const TestKey& Key() {
    static const TestKey key;
    return key;
}

void BM_SaveRecord(benchmark::State& state) {
    EncryptionTips::SetKeyFile(Key().dir / "codec-key.xml");
    const std::string json = SerializeLocalSaveData(LocalSaveData());
    EncryptionTips::EncryptBigData(json);  // the key check happens here, once
    for (auto _ : state) benchmark::DoNotOptimize(EncryptionTips::EncryptBigData(json));
}
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMicrosecond);

void BM_LoadRecord(benchmark::State& state) {
    EncryptionTips::SetKeyFile(Key().dir / "codec-key.xml");
    const auto stored = EncryptionTips::EncryptBigData(SerializeLocalSaveData(LocalSaveData()));
    for (auto _ : state) benchmark::DoNotOptimize(EncryptionTips::DecryptBigData(*stored));
}
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMicrosecond);

// A key file seen for the first time by this process: read, parsed, checked in full.
void BM_SaveRecordWithAFirstUseOfTheKeyFile(benchmark::State& state) {
    const std::string json = SerializeLocalSaveData(LocalSaveData());
    static int n = 0;  // a new name every time, across repetitions too
    for (auto _ : state) {
        state.PauseTiming();
        EncryptionTips::SetKeyFile(Key().Copy("first-" + std::to_string(n++) + ".xml"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(EncryptionTips::EncryptBigData(json));
    }
}
BENCHMARK(BM_SaveRecordWithAFirstUseOfTheKeyFile)->Unit(benchmark::kMillisecond);

}  // namespace
