#include "engine/audio/audio_output.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

namespace engine {
namespace {

void DropSoundLibraryMessage(const char*, int, const char*, int, const char*, ...) {}

/// The sound library prints its own errors to stderr while SDL looks for a device: a dozen
/// lines on a machine without sound. While a device is being opened they are dropped (the
/// reason SDL gives is enough); afterwards the library prints as usual.
class QuietSoundLibrary {
public:
    QuietSoundLibrary() { snd_lib_error_set_handler(&DropSoundLibraryMessage); }
    ~QuietSoundLibrary() { snd_lib_error_set_handler(nullptr); }
    QuietSoundLibrary(const QuietSoundLibrary&) = delete;
    QuietSoundLibrary& operator=(const QuietSoundLibrary&) = delete;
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
    const QuietSoundLibrary quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(std::string("SDL audio: ") + SDL_GetError());

    auto output = std::unique_ptr<SdlAudioOutput>(new SdlAudioOutput(std::move(mixer), 0));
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
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::string reason = std::string("SDL audio: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(std::move(reason));
    }
    output->device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return output;
}

SdlAudioOutput::SdlAudioOutput(std::shared_ptr<Mixer> mixer, std::uint32_t device)
    : mixer_(std::move(mixer)), device_(device) {}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_ == 0) return;  // never opened: the subsystem was already let go
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    const int frames = length / static_cast<int>(sizeof(float) * kChannels);
    self->mixer_->Mix(reinterpret_cast<float*>(stream), frames, kChannels, kFrequency);
}

}  // namespace engine
