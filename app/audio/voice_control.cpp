#include "app/audio/voice_control.h"

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

void VoiceControl::Disable() {
    SetEnabled(false);
    engine::SceneObject* object = sceneObject();
    if (!object) return;
    // Disabling a source runs its OnDisable; take the list first.
    std::vector<engine::Ref<engine::AudioSource>> sources;
    for (auto* source : object->GetComponents<engine::AudioSource>()) sources.emplace_back(source);
    for (auto& source : sources)
        if (source) source->SetEnabled(false);
    object->SetActive(false);
}

void RegisterVoiceControlTypes() {
    engine::TypeRegistry::Get()
        .Component<VoiceControl>("VoiceControl")
        .Method("Disable", &VoiceControl::Disable);
}
