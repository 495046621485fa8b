// Shared by the codec's fuzz targets: a private copy of the committed test key, so the
// codec never writes next to the sources, removed when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/core/encryption_tips.h"

namespace fuzz_support {

[[noreturn]] inline void Fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

/// Copies tests/fixtures/codec/codec-key.xml to a temp dir and points the codec at it.
inline void UseTestKey(const char* target) {
    namespace fs = std::filesystem;
    static fs::path keyDir;
    const fs::path fixture = fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tests/fixtures/codec/codec-key.xml";
    char pattern[] = "/tmp/ostrelle-fuzz-key-XXXXXX";
    if (!::mkdtemp(pattern)) Fail(target, "cannot make a temp dir");
    keyDir = pattern;
    std::error_code error;
    fs::copy_file(fixture, keyDir / "codec-key.xml", error);
    if (error) Fail(target, "cannot copy the test key");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(keyDir, ignored);
    });
    EncryptionTips::SetKeyFile(keyDir / "codec-key.xml");
}

}  // namespace fuzz_support
