// What a headless start loads: neither SDL nor the sound library (they load only when a
// window or a sound device opens), and no video module before a camera screen asks for one.
// The dynamic loader lists every library it opens in the child when LD_DEBUG=files is set.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(StartLibraries, AHeadlessStartLoadsNoWindowSoundOrVideoLibrary) {
    const testing_support::TemporaryFolder dir("libs");
    // Only the program's own children see it: the loader reads it when a process starts.
    ASSERT_EQ(setenv("LD_DEBUG", "files", 1), 0);
    const auto run = testing_support::RunProgram(
        "--headless --frames 3 --data-dir " + (dir / "data").string() + " --config-dir " +
        (dir / "config").string() + " --out " + dir.string());
    unsetenv("LD_DEBUG");
    ASSERT_EQ(run.status, 0) << run.log.substr(0, 2000);
    // The loader's lines name what it opened; a library is opened where it is "calling init".
    ASSERT_NE(run.log.find("calling init: "), std::string::npos) << "no loader output";
    ASSERT_NE(run.log.find("libEGL"), std::string::npos) << "the list misses the GL driver";
    for (const char* library : {"libSDL2", "libasound", "libpulse", "libopencv_videoio",
                                "libopencv_imgcodecs", "ostrelle_video", "ostrelle_device"})
        EXPECT_EQ(run.log.find(library), std::string::npos) << library << " was loaded";
}

}  // namespace
