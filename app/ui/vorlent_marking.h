// A marker that tags a scene object with a text, so that code finds the tagged object
// below a given one without knowing the names in between.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class SceneObject;
}

class VorlentMarking : public engine::Component {
public:
    /// The tag; markers may share it.
    std::string Message;

    // Each lookup searches `target` and all its descendants, inactive ones included, in
    // hierarchy order (the object first, then depth first in child order); messages are
    // compared exactly.

    /// The first marker whose Message is `searchMessage`, or null.
    static VorlentMarking* Get(const engine::SceneObject* target, const std::string& searchMessage);
    /// Every marker.
    static std::vector<VorlentMarking*> GetList(const engine::SceneObject* target);
    /// Every marker whose Message is `searchMessage`; empty when none is.
    static std::vector<VorlentMarking*> GetList(const engine::SceneObject* target,
                                                const std::string& searchMessage);
};

void RegisterVorlentMarkingTypes();
