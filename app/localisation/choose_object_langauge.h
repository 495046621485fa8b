// Shows, hides, enables or disables parts of a scene by language: children named by
// language prefix, children or sibling components wanted in one language only.
#pragma once

#include "app/localisation/i_setup.h"
#include "app/localisation/text_language.h"
#include "engine/core/behaviour.h"

class ChooseObjectLangauge : public engine::Behaviour, public ISetup {
public:
    /// What Setup() does.
    enum class Mode : int { SwitchChildren = 0, ActiveChildren = 1, EnableAllComponent = 2 };

    /// What Setup() does.
    Mode actionMode = Mode::SwitchChildren;
    /// The language ActiveChildren and EnableAllComponent test for.
    TextLanguage language = TextLanguage::English;

    /// SwitchChildren: each direct child active when the language its name begins with
    /// ("en...", "ja...", else English) is the current one. ActiveChildren: each direct
    /// child active when the current language is `language`. EnableAllComponent: the
    /// application's other behaviours and UI controls on this object enabled when it is
    /// (cameras, renderers, audio and canvases are left as they are).
    void Setup() override;

protected:
    /// Wake step: the object is dressed as soon as it is first active.
    void Awake() override { Setup(); }
};
