/*
 * Forwards the lookup to the UI layer and answers nothing for null.
 */
#include "engine/host/screen_locator.h"

#include "engine/ui/ui_screen_locator.h"

namespace engine {

std::optional<Rect> ScreenLocator::RectOf(SceneObject* object) {
    if (!object) return std::nullopt;
    return UiScreenRectOf(object);
}

}  // namespace engine
