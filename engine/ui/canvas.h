// The root of a UI tree. A root canvas sizes its rect to the screen (over the scale factor):
// an overlay canvas spans the screen in pixels, a camera canvas fills its camera's view at
// planeDistance. Nested canvases with overrideSorting draw as their own group.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/hierarchy_pass.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// The camera of a ScreenSpaceCamera canvas (without one it acts as an overlay) or the
    /// camera events use for a WorldSpace canvas (null: the main camera).
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    int sortingOrder = 0;
    bool overrideSorting = false;
    std::string sortingLayerName = "Default";
    /// Accepted and ignored.
    bool pixelPerfect = false;

    /// The root canvas's factor (from its CanvasScaler, or the one set).
    float scaleFactor() const;
    /// Used when the root canvas has no enabled CanvasScaler.
    void SetScaleFactor(float factor) { scaleFactor_ = factor > 0 ? factor : 1; }
    /// From the root canvas's CanvasScaler (100 without one).
    float referencePixelsPerUnit() const;

    bool isRootCanvas() const;
    /// The outermost enabled canvas above this one (or this one).
    Canvas* rootCanvas() const;
    /// The order this canvas draws with: its own if root or overriding, else its parent's.
    int renderOrder() const;
    /// Overlay, unless a camera mode has a camera (world space uses its camera or the main one).
    RenderMode effectiveRenderMode() const;
    /// The camera events and drawing use (null for overlay).
    Camera* eventCamera() const;
    /// True for a nested canvas that overrides sorting under a camera or world canvas: its
    /// graphics draw among its camera's renderers (sprites, meshes), sorted by this canvas's
    /// sorting layer, order and distance as a renderer would be, instead of after them all.
    bool sortsAmongRenderers() const;
    RectTransform* rectTransform() const;

    /// Sizes and places a root canvas's rect from the screen, its scaler and its camera.
    void UpdateRootRect();
    /// UpdateRootRect on every active root canvas.
    static void ForceUpdateCanvases();
    /// Every enabled canvas on an active object, in the order they were enabled.
    static std::vector<Canvas*> activeCanvases();
    /// Calls `f` with each canvas activeCanvases() lists, in that order, making no list.
    template <class F>
    static void ForEachActiveCanvas(F&& f) {
        const auto& list = enabledCanvases();
        for (size_t i = 0; i < list.size(); ++i)
            if (Canvas* c = list[i].Get(); c && c->isActiveAndEnabled()) f(c);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { UpdateRootRect(); }

private:
    /// The enabled canvases in enable order, with destroyed ones dropped.
    static const std::vector<Ref<Canvas>>& enabledCanvases();
    friend void RegisterUiTypes();
    float scaleFactor_ = 1;
    PassCache<Canvas*> root_;
};

}  // namespace engine
