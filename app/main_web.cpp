// ostrelle in a browser: the page's script mounts the stored folders, then main() sets the run
// up and hands the frame loop to the browser.
#include <cstdlib>
#include <string>

#include "app/app_types.h"
#include "engine/host/host_options.h"
#include "engine/host/web_host.h"

extern "C" char* ostrelle_page_option(const char* name);

namespace {

std::string PageOption(const char* name) {
    char* value = ostrelle_page_option(name);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

}  // namespace

int main() {
    engine::HostOptions options;
    // The page gives the browser's language ("ja" or "en"; the address's ?lang= wins) and the
    // camera ("auto" is the browser's camera; ?camera=synthetic the built-in one).
    options.language = PageOption("language");
    options.camera = PageOption("camera");
    options.dataDir = "/store/data";
    options.configDir = "/store/config";
    options.assets = "/assets";
    engine::WebHost::Launch(options, RegisterAppTypes);
    return 0;
}
