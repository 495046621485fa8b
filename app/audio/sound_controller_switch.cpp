/*
 * Turns off a controller, its sources and its object in that order, holding the sources by checked
 * references because disabling one may destroy another.
 */
#include "app/audio/sound_controller_switch.h"

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

void SwitchOffSoundController(engine::Behaviour& controller) {
    controller.SetEnabled(false);
    engine::SceneObject* object = controller.sceneObject();
    // A controller without an object is still disabled itself; there is nothing more to switch
    // off.
    if (!object) return;
    // Disabling a source runs its OnDisable; take the list first.
    std::vector<engine::Ref<engine::AudioSource>> sources;
    for (auto* source : object->GetComponents<engine::AudioSource>()) sources.emplace_back(source);
    for (auto& source : sources)
        if (source) source->SetEnabled(false);
    object->SetActive(false);
}
