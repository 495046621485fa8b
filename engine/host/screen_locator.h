// Where an object shows on screen, for scripted clicks: the UI module supplies how rect
// transforms map to screen pixels.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

class ScreenLocator {
public:
    using Locate = std::function<std::optional<Rect>(SceneObject*)>;
    /// The object's rectangle in screen pixels (origin bottom-left), if it has one.
    static std::optional<Rect> RectOf(SceneObject* object);
    /// Installs how rectangles are found (the UI module does this when it registers).
    static void Set(Locate locate);

private:
    static inline Locate locate_;
};

}  // namespace engine
