/*
 * Polls a toggle every frame and writes its colour to the graphic on the same object when the
 * state differs from the one last shown. Enabling forgets that state, so the next pass writes
 * again.
 */
#include "app/ui/toggle_state_color.h"

#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle.h"

void ToggleStateColor::OnEnable() {
    shown_.reset();
    Apply();
}

void ToggleStateColor::LateUpdate() {
    // Every frame: a group, a script or the toggle's own click may change the state, with
    // or without telling listeners.
    Apply();
}

void ToggleStateColor::Apply() {
    if (!toggle) return;
    const bool on = toggle->isOn();
    // An empty shown_ equals neither true nor false, so the first pass after enabling gets
    // through.
    if (shown_ == on) return;
    auto* graphic = GetComponent<engine::Graphic>();
    if (!graphic) {
        if (!shown_) {
            engine::LogError("ToggleStateColor::Apply(): '" + objectName() +
                             "' has no UI graphic to colour");
        }
        // Recorded even without a graphic, which keeps the error to one per enable.
        shown_ = on;
        return;
    }
    graphic->color = on ? onColor : offColor;
    shown_ = on;
}

void RegisterToggleStateColorTypes() {
    engine::TypeRegistry::Get()
        .Component<ToggleStateColor>("ToggleStateColor")
        .Field("toggle", &ToggleStateColor::toggle)
        .Field("onColor", &ToggleStateColor::onColor)
        .Field("offColor", &ToggleStateColor::offColor);
}
