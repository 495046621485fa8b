/*
 * Looks up markers by asking the target for its VorlentMarking components and comparing their
 * text. A null target is logged and gives null or an empty list, so callers must allow for both.
 * Results point at components the scene holds; nothing here creates or frees one.
 */
#include "app/ui/vorlent_marking.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

VorlentMarking* VorlentMarking::Get(const engine::SceneObject* target,
                                    const std::string& searchMessage) {
    if (!target) {
        engine::LogError("VorlentMarking::Get(): no target object");
        return nullptr;
    }
    for (VorlentMarking* m : target->GetComponentsInChildren<VorlentMarking>(true))
        if (m->Message == searchMessage) return m;
    return nullptr;
}

std::vector<VorlentMarking*> VorlentMarking::GetList(const engine::SceneObject* target) {
    if (!target) {
        engine::LogError("VorlentMarking::GetList(): no target object");
        return {};
    }
    return target->GetComponentsInChildren<VorlentMarking>(true);
}

std::vector<VorlentMarking*> VorlentMarking::GetList(const engine::SceneObject* target,
                                                     const std::string& searchMessage) {
    std::vector<VorlentMarking*> matches;
    // A null target needs no check here: the other overload logs it and returns an empty list, so
    // the loop runs zero times.
    for (VorlentMarking* m : GetList(target))
        if (m->Message == searchMessage) matches.push_back(m);
    return matches;
}

void RegisterVorlentMarkingTypes() {
    engine::TypeRegistry::Get()
        .Component<VorlentMarking>("VorlentMarking")
        .Field("Message", &VorlentMarking::Message);
}
