/*
 * Makes the audio components known to the type registry by name, with the fields and methods
 * listed here, and teaches Resources to load .wav files as AudioClip objects. Registration happens
 * on the first call.
 */
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/resources.h"
#include "engine/core/type_registry.h"

namespace engine {

void RegisterAudioTypes() {
    // Later calls return at once, so nothing is registered twice. The flag is set before the work
    // starts and is not guarded by a lock.
    static bool done = false;
    if (done) return;
    done = true;

    TypeRegistry& registry = TypeRegistry::Get();
    registry.Component<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
    // Registered without fields, since the listener's volume is static and belongs to the whole
    // system.
    registry.Component<AudioListener>("AudioListener");

    Resources::RegisterLoader<AudioClip>({".wav"},
                                         [](const std::filesystem::path& file, const std::string&,
                                            std::string& error) -> std::shared_ptr<Object> {
                                             // LoadWav logs the decoding fault itself; the error
                                             // names the file for the caller.
                                             auto clip = AudioClip::LoadWav(file.string());
                                             // A null clip must leave `error` filled, as that text
                                             // is how the caller learns which file failed.
                                             if (!clip) {
                                                 error =
                                                     file.string() + ": not a readable WAV file";
                                                 return nullptr;
                                             }
                                             return clip;
                                         });
}

}  // namespace engine
