// Makes a canvas fit a 2D scene, once, after the updates of its first active frame: a nested
// canvas takes the drawing order of the sorting group or sprite it sits in, so that its
// graphics sort among the sprites; an outermost canvas is sized to the design area of its
// camera's OrthographicSizer and shifted by the sizer's fixed margins.
#pragma once

#include "app/layout/fit_once.h"
#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"

namespace engine {
class TypeRegistry;
}

namespace Vorlent {

class CanvasOn2DHelper : public engine::Behaviour {
public:
    /// Outermost canvas: size it to the camera's design area (false: a 1 x 1 rectangle at
    /// the origin).
    bool withSafeArea = true;

protected:
    void LateUpdate() override;

private:
    void Setting();
    /// The outermost component of kind T on this object and its ancestors, inactive ones
    /// included, or null.
    template <class T>
    T* GetLastParent() const {
        T* last = nullptr;
        for (const engine::SceneObject* o = sceneObject(); o; o = o->parent())
            if (T* c = o->GetComponent<T>()) last = c;
        return last;
    }

    FitOnce fit_;
};

/// Registers CanvasOn2DHelper.
void RegisterCanvasOn2DHelperTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
