// Where a UI element shows on screen, for scripted clicks.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

/// The screen-pixel bounds (origin bottom-left) of an object's rect transform on its canvas,
/// or nothing when it has no rect transform under a canvas.
std::optional<Rect> UiScreenRectOf(SceneObject* object);

}  // namespace engine
