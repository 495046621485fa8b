/*
 * Toggles the quit confirmation with the Escape key and serves its two buttons. Whether it is open
 * is read from the group's own active flag, so the key and the cancel button share one state.
 */
#include "app/ui/dialogs/quit_popup_ui.h"

#include "app/audio/se_control.h"
#include "app/core/global_script.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"

namespace {

void PlaySe(int type) {
    if (SEControl* se = GlobalScript::Instance()->SE) se->Play(type);
}

}  // namespace

void QuitPopupUI::Update() {
    const bool open = group && group->activeSelf();
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    // Without a group the key does nothing, not even a sound.
    if (!group) return;
    if (open) {
        PlaySe(SEControl::SeBaseType::Discard);
        group->SetActive(false);
    } else {
        // Opening has its own sound; closing by key sounds the same as the cancel button.
        PlaySe(SEControl::SeBaseType::Return);
        group->SetActive(true);
    }
}

void QuitPopupUI::OnOkClick() {
    engine::Application::Quit();
}

void QuitPopupUI::OnCancelClick() {
    PlaySe(SEControl::SeBaseType::Discard);
    if (group) group->SetActive(false);
}

void RegisterQuitPopupTypes() {
    engine::TypeRegistry::Get()
        .Component<QuitPopupUI>("QuitPopupUI")
        .Field("group", &QuitPopupUI::group)
        .Method("OnOkClick", &QuitPopupUI::OnOkClick)
        .Method("OnCancelClick", &QuitPopupUI::OnCancelClick);
}
