#include "app/localisation/choose_object_langauge.h"

#include <vector>

#include "app/core/global_script.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/ui/canvas.h"

namespace {

/// The engine's built-in components that carry an enabled flag: cameras, renderers, audio
/// and canvases. They are not behaviours of the application (nor UI controls), so a
/// language switch leaves them alone.
bool IsEngineComponent(const engine::Behaviour* b) {
    return dynamic_cast<const engine::Camera*>(b) || dynamic_cast<const engine::Renderer*>(b) ||
           dynamic_cast<const engine::AudioSource*>(b) ||
           dynamic_cast<const engine::AudioListener*>(b) ||
           dynamic_cast<const engine::Canvas*>(b) || dynamic_cast<const engine::SortingGroup*>(b);
}

}  // namespace

void ChooseObjectLangauge::Setup() {
    engine::SceneObject* object = sceneObject();
    if (!object) return;
    const TextLanguage current = GlobalScript::GetLanguage(false);
    // Activating a child wakes it and enabling a component runs its OnEnable; either may
    // change the lists walked here, so walk snapshots of refs.
    switch (actionMode) {
        case Mode::SwitchChildren: {
            std::vector<engine::Ref<engine::SceneObject>> children;
            for (const auto& child : object->children()) children.emplace_back(child.get());
            for (auto& child : children) {
                if (!child) continue;
                // A name shorter than two characters names no language: English, like any
                // other name that matches none.
                const TextLanguage childLanguage =
                    TextLanguageFromPrefix(child->name()).value_or(TextLanguage::English);
                child->SetActive(childLanguage == current);
            }
            break;
        }
        case Mode::ActiveChildren: {
            const bool wanted = current == language;
            std::vector<engine::Ref<engine::SceneObject>> children;
            for (const auto& child : object->children()) children.emplace_back(child.get());
            for (auto& child : children)
                if (child && child->activeSelf() != wanted) child->SetActive(wanted);
            break;
        }
        case Mode::EnableAllComponent: {
            const bool wanted = current == language;
            std::vector<engine::Ref<engine::Behaviour>> behaviours;
            for (auto* behaviour : object->GetComponents<engine::Behaviour>())
                if (behaviour != this && !IsEngineComponent(behaviour))
                    behaviours.emplace_back(behaviour);
            for (auto& behaviour : behaviours)
                if (behaviour && behaviour->enabled() != wanted) behaviour->SetEnabled(wanted);
            break;
        }
    }
}
