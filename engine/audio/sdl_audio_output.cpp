#include "engine/audio/audio_output.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include "engine/platform/sdl_library.h"

namespace engine {
namespace {

void DropSoundLibraryMessage(const char*, int, const char*, int, const char*, ...) {}

/// The sound library's handler setter, from the library SDL loads for its sound devices (it
/// is not linked: only a sound device needs it); null where there is no such library.
decltype(&::snd_lib_error_set_handler) SoundLibraryHandlerSetter() {
    static const auto setter = []() -> decltype(&::snd_lib_error_set_handler) {
        void* handle = dlopen(OSTRELLE_ALSA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        return reinterpret_cast<decltype(&::snd_lib_error_set_handler)>(
            dlsym(handle, "snd_lib_error_set_handler"));
    }();
    return setter;
}

/// The sound library prints its own errors to stderr while SDL looks for a device: a dozen
/// lines on a machine without sound. While a device is being opened they are dropped (the
/// reason SDL gives is enough); afterwards the library prints as usual.
class QuietSoundLibrary {
public:
    QuietSoundLibrary() : set_(SoundLibraryHandlerSetter()) {
        if (set_) set_(&DropSoundLibraryMessage);
    }
    ~QuietSoundLibrary() {
        if (set_) set_(nullptr);
    }
    QuietSoundLibrary(const QuietSoundLibrary&) = delete;
    QuietSoundLibrary& operator=(const QuietSoundLibrary&) = delete;

private:
    decltype(&::snd_lib_error_set_handler) set_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOutput(std::shared_ptr<Mixer> mixer, std::string* error) {
    return SdlAudioOutput::Open(std::move(mixer), error);
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::shared_ptr<Mixer> mixer,
                                                     std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (!mixer) return fail("no mixer");
    std::string why;
    const SdlLibrary* sdl = LoadSdl(&why);
    if (!sdl) return fail("SDL audio: " + why);
    const QuietSoundLibrary quiet;
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(std::string("SDL audio: ") + sdl->GetError());

    auto output = std::unique_ptr<SdlAudioOutput>(new SdlAudioOutput(*sdl, std::move(mixer), 0));
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;  // about 21 ms: short enough for UI sounds, long enough not to starve
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = output.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to the device's format, so the callback always
    // sees the format above.
    const SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::string reason = std::string("SDL audio: ") + sdl->GetError();
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return fail(std::move(reason));
    }
    output->device_ = device;
    sdl->PauseAudioDevice(device, 0);
    return output;
}

SdlAudioOutput::SdlAudioOutput(const SdlLibrary& sdl, std::shared_ptr<Mixer> mixer,
                               std::uint32_t device)
    : sdl_(sdl), mixer_(std::move(mixer)), device_(device) {}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_ == 0) return;  // never opened: the subsystem was already let go
    sdl_.CloseAudioDevice(device_);
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    const int frames = length / static_cast<int>(sizeof(float) * kChannels);
    self->mixer_->Mix(reinterpret_cast<float*>(stream), frames, kChannels, kFrequency);
}

}  // namespace engine
