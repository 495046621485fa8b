// Registers the audio kinds (sources, listeners) with the type registry and the WAV clip
// loader with Resources, so data files can make sources and name clips by resource path.
#pragma once

namespace engine {

/// Registers AudioSource, AudioListener and the ".wav" AudioClip loader. Safe to call twice.
void RegisterAudioTypes();

}  // namespace engine
