// The browser's sound device: Web Audio through emscripten's OpenAL. The main thread mixes a
// few short buffers ahead each frame. Browsers start sound only from a gesture: until the page
// has been tapped the output runs as the silent clock does, so playback time goes on, and the
// device is opened only at that tap.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include <array>
#include <vector>

#include <string>

#include "engine/audio/audio_output.h"
#include "engine/core/log.h"

namespace engine {
namespace {

constexpr ALenum kStereoFloat32 = 0x10011;  // AL_FORMAT_STEREO_FLOAT32 (AL_EXT_float32)

class WebAudioOutput;
/// The output of the run, for the page's first tap.
WebAudioOutput* g_live = nullptr;

class WebAudioOutput : public AudioOutput {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kFrames = 1024;  // about 21 ms a buffer
    static constexpr int kBuffers = 4;

    /// The output, running as the silent clock until the page's first tap opens the device:
    /// the browser would keep it suspended until then anyway, and making the Web Audio context
    /// is a good part of a phone's start.
    static std::unique_ptr<AudioOutput> Open(std::shared_ptr<Mixer> mixer, std::string* error) {
        if (!mixer) {
            if (error) *error = "no mixer";
            return nullptr;
        }
        auto output = std::unique_ptr<WebAudioOutput>(new WebAudioOutput(std::move(mixer)));
        g_live = output.get();
        EM_ASM({
            Module.ostrelleAudioStart = function() {
                Module._ostrelle_web_audio_gesture();
            };
        });
        return output;
    }

    /// Within the page's first tap: the device, and its context resumed (a browser starts sound
    /// only from a gesture). Without Web Audio the output stays the silent clock.
    void OpenDevice() {
        if (device_ || failed_) return;
        const char* why = nullptr;
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (!device) {
            why = "the browser offers no Web Audio";
        } else if (!context || !alcMakeContextCurrent(context)) {
            why = "no Web Audio context";
        } else if (!alIsExtensionPresent("AL_EXT_float32")) {
            alcMakeContextCurrent(nullptr);
            why = "Web Audio without float samples";
        }
        if (why) {
            if (context) alcDestroyContext(context);
            if (device) alcCloseDevice(device);
            failed_ = true;
            LogInfo(std::string("audio: no output device (") + why + "); sound is off");
            return;
        }
        device_ = device;
        context_ = context;
        alGenSources(1, &source_);
        alGenBuffers(kBuffers, buffers_.data());
        free_.assign(buffers_.begin(), buffers_.end());
        EM_ASM({
            if (typeof AL == 'object' && AL.currentCtx) AL.currentCtx.audioCtx.resume();
        });
    }

    ~WebAudioOutput() override {
        if (g_live == this) g_live = nullptr;
        if (!device_) return;
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBuffers, buffers_.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    void Advance(double dt) override {
        const bool running = device_ && EM_ASM_INT({
                                 return (typeof AL == 'object' && AL.currentCtx &&
                                         AL.currentCtx.audioCtx.state == 'running')
                                            ? 1
                                            : 0;
                             });
        if (!running) {
            mixer_->Advance(dt);
            return;
        }
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            free_.push_back(buffer);
        }
        while (!free_.empty()) {
            const ALuint buffer = free_.back();
            free_.pop_back();
            mixer_->Mix(chunk_.data(), kFrames, kChannels, kFrequency);
            alBufferData(buffer, kStereoFloat32, chunk_.data(),
                         static_cast<ALsizei>(chunk_.size() * sizeof(float)), kFrequency);
            alSourceQueueBuffers(source_, 1, &buffer);
        }
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(source_);
    }

    std::string_view kind() const override { return "webaudio"; }

private:
    explicit WebAudioOutput(std::shared_ptr<Mixer> mixer)
        : mixer_(std::move(mixer)), chunk_(static_cast<size_t>(kFrames) * kChannels) {}

    std::shared_ptr<Mixer> mixer_;
    ALCdevice* device_ = nullptr;  // null until the page's first tap
    ALCcontext* context_ = nullptr;
    bool failed_ = false;
    ALuint source_ = 0;
    std::array<ALuint, kBuffers> buffers_{};
    std::vector<ALuint> free_;
    std::vector<float> chunk_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOutput(std::shared_ptr<Mixer> mixer, std::string* error) {
    return WebAudioOutput::Open(std::move(mixer), error);
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void ostrelle_web_audio_gesture() {
    if (engine::g_live) engine::g_live->OpenDevice();
}
