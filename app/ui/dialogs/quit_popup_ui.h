// Asks before the application closes; the back key opens and closes it on every screen.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

class QuitPopupUI : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> group;  // set in the template; starts inactive

    /// The confirm button: quits at once, without a sound.
    void OnOkClick();
    /// The cancel button: the discard sound, and the confirmation closes.
    void OnCancelClick();

protected:
    void Update() override;
};

/// Registers QuitPopupUI with the type registry.
void RegisterQuitPopupTypes();
