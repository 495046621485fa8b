#include "engine/platform/sdl_library.h"

#include <dlfcn.h>

namespace engine {
namespace {

struct Loaded {
    SdlLibrary library;
    bool ok = false;
    std::string error;
};

Loaded Load() {
    Loaded out;
    // RTLD_LOCAL: SDL's symbols stay out of the global scope the GL driver's loading searches.
    void* handle = dlopen(OSTRELLE_SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        out.error = std::string("SDL2 could not be loaded: ") + (why ? why : OSTRELLE_SDL_LIBRARY);
        return out;
    }
    bool complete = true;
#define OSTRELLE_SDL_RESOLVE(name)                                                             \
    out.library.name = reinterpret_cast<decltype(&::SDL_##name)>(dlsym(handle, "SDL_" #name)); \
    if (!out.library.name && complete) {                                                       \
        complete = false;                                                                      \
        out.error = std::string(OSTRELLE_SDL_LIBRARY " has no SDL_" #name);                    \
    }
    OSTRELLE_SDL_FUNCTIONS(OSTRELLE_SDL_RESOLVE)
#undef OSTRELLE_SDL_RESOLVE
    out.ok = complete;
    return out;
}

const Loaded& Library() {
    // A function-local static: loaded once, on first use, safely from any thread.
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string* error) {
    const Loaded& loaded = Library();
    if (loaded.ok) return &loaded.library;
    if (error) *error = loaded.error;
    return nullptr;
}

}  // namespace engine
