// Fills the plain text label on its object with the one of its own texts tagged with the
// current language's prefix, or its direct text.
#pragma once

#include <string>
#include <vector>

#include "app/localisation/i_setup.h"
#include "engine/core/behaviour.h"

class ChooseTextLangauge : public engine::Behaviour, public ISetup {
public:
    /// The text for every language no entry of multiTexts covers.
    std::string directText;
    /// Texts tagged with a language prefix of two characters ("en...", "ja...").
    std::vector<std::string> multiTexts;

    /// Fills the label on this object for the current language.
    void Setup() override;

protected:
    /// Wake step: the label is filled as soon as the object is first active.
    void Awake() override { Setup(); }
};
