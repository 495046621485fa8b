// The browser's sound device: Web Audio through emscripten's OpenAL. The main thread mixes a
// few short buffers ahead each frame. Browsers start sound only from a gesture: until the page
// has been tapped the output runs as the silent clock does, so playback time goes on.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include <array>
#include <vector>

#include "engine/audio/audio_output.h"

namespace engine {
namespace {

constexpr ALenum kStereoFloat32 = 0x10011;  // AL_FORMAT_STEREO_FLOAT32 (AL_EXT_float32)

class WebAudioOutput : public AudioOutput {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kFrames = 1024;  // about 21 ms a buffer
    static constexpr int kBuffers = 4;

    static std::unique_ptr<AudioOutput> Open(std::shared_ptr<Mixer> mixer, std::string* error) {
        auto fail = [&](const char* reason) -> std::unique_ptr<AudioOutput> {
            if (error) *error = reason;
            return nullptr;
        };
        if (!mixer) return fail("no mixer");
        ALCdevice* device = alcOpenDevice(nullptr);
        if (!device) return fail("the browser offers no Web Audio");
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            return fail("no Web Audio context");
        }
        if (!alIsExtensionPresent("AL_EXT_float32")) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            alcCloseDevice(device);
            return fail("Web Audio without float samples");
        }
        auto output = std::unique_ptr<WebAudioOutput>(new WebAudioOutput(std::move(mixer)));
        output->device_ = device;
        output->context_ = context;
        alGenSources(1, &output->source_);
        alGenBuffers(kBuffers, output->buffers_.data());
        output->free_.assign(output->buffers_.begin(), output->buffers_.end());
        // The page's first tap resumes the context the browser keeps suspended until then.
        // (no === in EM_ASM: the C preprocessor splits it)
        EM_ASM({
            Module.ostrelleAudioStart = function() {
                if (typeof AL == 'object' && AL.currentCtx) AL.currentCtx.audioCtx.resume();
            };
        });
        return output;
    }

    ~WebAudioOutput() override {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBuffers, buffers_.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    void Advance(double dt) override {
        const bool running = EM_ASM_INT({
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
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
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
