// Where an object shows on screen, for scripted clicks.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

class ScreenLocator {
public:
    /// The object's rectangle in screen pixels (origin bottom-left), if it has one.
    static std::optional<Rect> RectOf(SceneObject* object);
};

}  // namespace engine
