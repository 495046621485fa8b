// Shared by the codec's fuzz targets: a private copy of the committed key of the build's key
// size, so the codec never writes next to the sources, removed when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"

namespace fuzz_support {

[[noreturn]] inline void Fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

/// Copies the committed key (fuzz/codec-key-512.xml in the fuzz build, else the tests'
/// 2048-bit tests/fixtures/codec/codec-key.xml) to a temp dir and points the codec at it.
inline void UseTestKey(const char* target) {
    namespace fs = std::filesystem;
    static fs::path keyDir;
    const fs::path source = fs::path(OSTRELLE_SOURCE_ASSETS).parent_path();
    const fs::path fixture = CodecKey::KeyBits == 512
                                 ? source / "fuzz/codec-key-512.xml"
                                 : source / "tests/fixtures/codec/codec-key.xml";
    char pattern[] = "/tmp/ostrelle-fuzz-key-XXXXXX";
    if (!::mkdtemp(pattern)) Fail(target, "cannot make a temp dir");
    keyDir = pattern;
    std::error_code error;
    fs::copy_file(fixture, keyDir / "codec-key.xml", error);
    if (error) Fail(target, "cannot copy the test key");
    // Private, as the program keeps it: a key file others may read is tightened with a log line.
    fs::permissions(keyDir / "codec-key.xml", fs::perms::owner_read | fs::perms::owner_write,
                    error);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(keyDir, ignored);
    });
    EncryptionTips::SetKeyFile(keyDir / "codec-key.xml");
}

}  // namespace fuzz_support
