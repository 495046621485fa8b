#include "app/localisation/choose_object_langauge.h"

#include <vector>

#include "app/core/global_script.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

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
                if (behaviour != this) behaviours.emplace_back(behaviour);
            for (auto& behaviour : behaviours)
                if (behaviour && behaviour->enabled() != wanted) behaviour->SetEnabled(wanted);
            break;
        }
    }
}
