// The command line of the ostrelle program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct HostOptions {
    bool headless = false;
    int width = 540;
    int height = 960;
    bool sizeGiven = false;
    std::optional<Rect> safeArea;         // pixels from the bottom-left
    std::optional<std::string> language;  // "en" or "ja"
    std::string camera = "auto";          // auto | synthetic | device:N | file:PATH
    std::filesystem::path dataDir, configDir, assets, script, out;
    std::optional<long long> frames;
    int fps = 60;
    bool help = false;
    bool version = false;
    /// Not an option: false runs without a persistent store (tests of code that must cope).
    bool openStore = true;
};

/// Parses the arguments (without the program name); the error is one line for stderr.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args,
                                            std::string& error);

/// The usage text of --help.
std::string HostUsage();

/// The assets folder: the installed one beside the program, else the source tree's.
std::filesystem::path DefaultAssetsDir();

}  // namespace engine
