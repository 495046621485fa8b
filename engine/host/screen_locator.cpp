#include "engine/host/screen_locator.h"

namespace engine {

std::optional<Rect> ScreenLocator::RectOf(SceneObject* object) {
    if (!object || !locate_) return std::nullopt;
    return locate_(object);
}

void ScreenLocator::Set(Locate locate) { locate_ = std::move(locate); }

}  // namespace engine
