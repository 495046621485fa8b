// ostrelle: the desktop window, or with --headless the offscreen scripted run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "engine/host/desktop_host.h"
#include "engine/host/headless_host.h"
#include "engine/host/host_options.h"
#include "engine/platform/application.h"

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
    std::unique_ptr<engine::Host> host;
    if (options->headless)
        host = std::make_unique<engine::HeadlessHost>();
    else
        host = std::make_unique<engine::DesktopHost>();
    return host->Run(*options, RegisterAppTypes);
}
