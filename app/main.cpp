// ostrelle: the desktop window, or with --headless the offscreen scripted run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "engine/host/desktop_host.h"
#include "engine/host/headless_host.h"
#include "engine/host/host_options.h"
#include "engine/platform/application.h"
#include "engine/platform/instance_lock.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = engine::ParseHostOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(engine::HostUsage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("ostrelle %s\n", engine::Application::version().c_str());
        return 0;
    }
    // Held until the program ends, however it ends.
    engine::InstanceLock lock;
    if (!options->dataDir.empty()) engine::Application::SetDataDir(options->dataDir);
    if (!options->configDir.empty()) engine::Application::SetConfigDir(options->configDir);
    if (!lock.Acquire({engine::Application::dataDir(), engine::Application::configDir()}, error)) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<engine::Host> host;
    if (options->headless)
        host = std::make_unique<engine::HeadlessHost>();
    else
        host = std::make_unique<engine::DesktopHost>();
    const int status = host->Run(*options, RegisterAppTypes);
    host.reset();
    // The run has written and closed everything it keeps (settings, the key, pictures,
    // screenshots: its saves end with it) and let go of the GL context. What an ordinary
    // exit would still do is free memory and take the libraries down (fonts, ICU, OpenSSL,
    // the GL driver's threads), milliseconds nobody waits for: the end of the process does
    // all of it at once. The folders' locks go with the process.
    std::fflush(nullptr);
    std::_Exit(status);
}
