// Routes touches to UI objects: a press goes to the topmost raycast target under the finger
// across all canvases, then up the hierarchy to the first handler; clicks, drags, enter
// and exit follow. Only the most recently enabled event system that is still enabled
// (current()) routes; while none is, no UI input arrives.
#pragma once

#include <map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {

class EventSystem : public Behaviour {
public:
    /// Pixels a finger moves before a drag begins.
    int pixelDragThreshold = 10;

    /// The most recently enabled event system that is still enabled and active, or null.
    static EventSystem* current();

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    /// Selects an object (Selectables show their selected colour); null deselects.
    void SetSelectedGameObject(SceneObject* object);

    /// Raycast targets under a screen point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    /// RaycastAll into `out` (cleared first), keeping its storage.
    static void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
    /// True if a finger is over a raycast target (any finger when id is -1).
    bool IsPointerOverGameObject(int pointerId = -1) const;

    /// Routes this frame's touches (Update calls it when this is the current system).
    void Process();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Press(PointerEventData& e, const RaycastResult& hit);
    void Release(PointerEventData& e);
    void Move(PointerEventData& e);

    std::map<int, PointerEventData> pointers_;
    Ref<SceneObject> selected_;
    long long processedFrame_ = -1;
};

}  // namespace engine
