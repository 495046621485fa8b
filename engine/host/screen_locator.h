// Where an object shows on screen, for scripted clicks (the headless host's scripts and the
// browser's tests).
#pragma once

#include <optional>
#include <string>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

class ScreenLocator {
public:
    /// The object's rectangle in screen pixels (origin bottom-left), if it has one.
    static std::optional<Rect> RectOf(SceneObject* object);
    /// Where a click on `target` lands, in screen pixels (origin bottom-left): the centre of
    /// the active object of that name, or of the object at that path of names from a root of
    /// any loaded scene. Nothing, with the reason in `why`, when it is not there, not active,
    /// without a rectangle or off screen.
    static std::optional<Vector2> ClickPoint(const std::string& target, std::string& why);
};

}  // namespace engine
