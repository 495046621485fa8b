// Fills the mesh text label on its object with the catalogue text of its id in the current
// language; an empty id leaves the label's text as the scene set it.
#pragma once

#include <string>
#include <vector>

#include "app/localisation/i_setup.h"
#include "engine/core/behaviour.h"

class ChooseIdTextMeshLangauge : public engine::Behaviour, public ISetup {
public:
    /// The catalogue id of the text.
    std::string idText;

    /// Fills the label on this object for the current language.
    void Setup() override;

protected:
    /// Wake step: the label is filled as soon as the object is first active.
    void Awake() override { Setup(); }
};
