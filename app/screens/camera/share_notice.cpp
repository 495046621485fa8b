#include "app/screens/camera/share_notice.h"

#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void ShareNotice::Show(const std::string& text) {
    if (!panel || !label) return;
    label->SetText(text);
    panel->SetActive(true);
    FitText();
    shownFrame_ = engine::Time::frameCount();
    StartRoutine(HideRoutin(++shown_));
}

void ShareNotice::FitText() {
    if (fontSize_ == 0) fontSize_ = label->fontSize;
    label->fontSize = fontSize_;
    const auto* rect = label->rectTransform();
    if (!rect) return;
    const float room = rect->rect().width;
    while (label->fontSize > smallestFontSize && label->preferredWidth() > room) --label->fontSize;
}

engine::Routine ShareNotice::HideRoutin(int shown) {
    co_await engine::WaitSeconds(seconds);
    // A later notice has its own routine and its own time.
    if (shown == shown_ && panel) panel->SetActive(false);
}

void ShareNotice::Update() {
    // The tap that made the share may still be lifting in the frame the notice came up.
    if (!IsShowing() || engine::Time::frameCount() == shownFrame_) return;
    for (const engine::Touch& t : engine::Input::touches())
        if (t.phase == engine::TouchPhase::Began) {
            ++shown_;  // the hiding routine of this notice has nothing left to do
            panel->SetActive(false);
            return;
        }
}

void ShareNotice::OnDisable() {
    if (panel) panel->SetActive(false);
}

void RegisterShareNoticeTypes() {
    engine::TypeRegistry::Get()
        .Component<ShareNotice>("ShareNotice")
        .Field("panel", &ShareNotice::panel)
        .Field("label", &ShareNotice::label)
        .Field("seconds", &ShareNotice::seconds)
        .Field("smallestFontSize", &ShareNotice::smallestFontSize);
}
