// A notice on the camera screen that a share was made, for the desktop, where no share
// sheet comes up: it says where the picture went, in the user's language, long enough to be
// read; a tap anywhere puts it away sooner. A text too wide for the notice is set smaller.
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
    float seconds = 5;                       ///< how long the notice stays untouched
    int smallestFontSize = 14;               ///< a long text shrinks no further than this

    /// Shows `text` for `seconds`; a new notice replaces one still showing.
    void Show(const std::string& text);
    bool IsShowing() const { return panel && panel->activeSelf(); }

protected:
    void Update() override;
    void OnDisable() override;

private:
    engine::Routine HideRoutin(int shown);
    void FitText();
    int shown_ = 0;
    int fontSize_ = 0;  // the label's own size, before any shrinking
    long long shownFrame_ = -1;
};

void RegisterShareNoticeTypes();
