// SDL2, loaded the first time the desktop window or the sound device needs it. Linked into
// the program, SDL and the forty-odd libraries it pulls in (X11, Wayland, PulseAudio and its
// codecs, D-Bus, systemd) are loaded and their symbols looked up at every start, the
// headless host's too, which never calls it; and each library more lengthens every symbol
// look-up the GL driver's own loading makes.
#pragma once

#include <SDL.h>

#include <string>

// The SDL functions the program calls, one X(name) each for SDL_name.
#define OSTRELLE_SDL_FUNCTIONS(X) \
    X(GetError)                   \
    X(SetHint)                    \
    X(WasInit)                    \
    X(InitSubSystem)              \
    X(QuitSubSystem)              \
    X(GetCurrentVideoDriver)      \
    X(GetDisplayUsableBounds)     \
    X(PollEvent)                  \
    X(Delay)                      \
    X(CreateWindow)               \
    X(DestroyWindow)              \
    X(GetWindowSize)              \
    X(GL_SetAttribute)            \
    X(GL_CreateContext)           \
    X(GL_DeleteContext)           \
    X(GL_MakeCurrent)             \
    X(GL_SetSwapInterval)         \
    X(GL_GetDrawableSize)         \
    X(GL_SwapWindow)              \
    X(OpenAudioDevice)            \
    X(PauseAudioDevice)           \
    X(CloseAudioDevice)

namespace engine {

/// SDL2's functions, from the library loaded on first use: `sdl->CreateWindow(...)` calls
/// SDL_CreateWindow.
struct SdlLibrary {
#define OSTRELLE_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    OSTRELLE_SDL_FUNCTIONS(OSTRELLE_SDL_MEMBER)
#undef OSTRELLE_SDL_MEMBER
};

/// Loads SDL2 on the first call (once, from any thread); null when it cannot be loaded or
/// lacks a function, with the reason in `error`. Never unloaded: SDL's threads (the sound
/// device's callback) may run until the program ends.
const SdlLibrary* LoadSdl(std::string* error = nullptr);

}  // namespace engine
