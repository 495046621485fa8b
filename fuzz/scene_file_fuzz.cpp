// Fuzzes the reading of scene and template files: the input is parsed as a JSON document and
// its objects are built with every kind of the engine and the app registered. Either step may fail,
// with a message naming the file, but neither may crash, overflow the stack or throw.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "engine/core/object_loader.h"
#include "engine/core/scene_object.h"
#include "engine/host/engine_types.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "scene_file_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        engine::RegisterEngineTypes();
        RegisterAppTypes();
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto json = engine::ObjectLoader::Parse(text, "f.json", error);
    if (!json) {
        if (error.rfind("f.json: line ", 0) != 0) Fail("a parse error without its position");
        if (error.find('\n') != std::string::npos) Fail("a parse error of more than one line");
        return 0;
    }
    std::vector<std::unique_ptr<engine::SceneObject>> roots;
    const std::string path = json->is_array() ? "/objects" : "";
    if (auto e = engine::ObjectLoader::Build(*json, "f.json", path, roots)) {
        if (e->rfind("f.json: ", 0) != 0) Fail("a build error that does not name the file");
        if (e->find('\n') != std::string::npos) Fail("a build error of more than one line");
        if (!roots.empty()) Fail("objects left over from a failed build");
    }
    return 0;
}
