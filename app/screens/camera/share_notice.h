// A short notice on the camera screen that a share was made, for the desktop, where no
// share sheet comes up: it says where the picture went, in the user's language, and fades.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {
class Text;
}

class ShareNotice : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> panel;  ///< shown while the notice is up; starts hidden
    engine::Ref<engine::Text> label;         ///< the notice's text
    float seconds = 3;                       ///< how long the notice stays

    /// Shows `text` for `seconds`; a new notice replaces one still showing.
    void Show(const std::string& text);
    bool IsShowing() const { return panel && panel->activeSelf(); }

protected:
    void OnDisable() override;

private:
    engine::Routine HideRoutin(int shown);
    int shown_ = 0;
};

void RegisterShareNoticeTypes();
