/*
 * Repeats the full copy on every late update and keeps no state, so changes made directly to this
 * rectangle last only until the next copy.
 */
#include "app/layout/sync_rect_transform.h"

#include "engine/core/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace Vorlent {

void SyncRectTransform::LateUpdate() {
    const engine::RectTransform* from = target.Get();
    auto* to = dynamic_cast<engine::RectTransform*>(transform());
    if (!from || !to || from == to) return;
    to->SetPosition(from->position());
    to->SetRotation(from->rotation());
    to->SetLocalScale(from->localScale());
    // Several of these values describe the same rectangle, so order counts: sizeDelta and
    // anchoredPosition come after the offsets and replace what those left there.
    to->SetOffsetMax(from->offsetMax());
    to->SetOffsetMin(from->offsetMin());
    to->pivot = from->pivot;
    to->sizeDelta = from->sizeDelta;
    to->anchoredPosition = from->anchoredPosition;
    to->anchorMax = from->anchorMax;
    to->SetAnchoredPosition3D(from->anchoredPosition3D());
    to->anchorMin = from->anchorMin;
}

void RegisterSyncRectTransformTypes(engine::TypeRegistry& registry) {
    registry.Component<SyncRectTransform>("SyncRectTransform")
        .Field("target", &SyncRectTransform::target);
}

}  // namespace Vorlent
