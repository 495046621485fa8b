/*
 * Shows a message panel for a set time and then hides it. Each Show starts its own waiting
 * routine, and the counter shown_ lets only the latest one hide the panel.
 */
#include "app/screens/camera/share_notice.h"

#include "engine/core/type_registry.h"
#include "engine/ui/text.h"

void ShareNotice::Show(const std::string& text) {
    if (!panel || !label) return;
    label->SetText(text);
    panel->SetActive(true);
    // If a second notice follows the first, routine 1 wakes to find shown_ at 2 and leaves the
    // panel up.
    StartRoutine(HideRoutin(++shown_));
}

engine::Routine ShareNotice::HideRoutin(int shown) {
    co_await engine::WaitSeconds(seconds);
    // A later notice has its own routine and its own time.
    if (shown == shown_ && panel) panel->SetActive(false);
}

void ShareNotice::OnDisable() {
    if (panel) panel->SetActive(false);
}

void RegisterShareNoticeTypes() {
    engine::TypeRegistry::Get()
        .Component<ShareNotice>("ShareNotice")
        .Field("panel", &ShareNotice::panel)
        .Field("label", &ShareNotice::label)
        .Field("seconds", &ShareNotice::seconds);
}
