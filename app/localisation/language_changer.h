// Holds the application at one language: whenever the current language differs from its
// own, it sets it and re-applies every localised component.
#pragma once

#include "app/localisation/i_setup.h"
#include "app/localisation/text_language.h"
#include "engine/core/behaviour.h"

class LanguageChanger : public engine::Behaviour, public ISetup {
public:
    /// The language the application is held at.
    TextLanguage targetLanguage = TextLanguage::English;

    /// Re-applies every localised component of every loaded object.
    void Setup() override;

protected:
    void Update() override;
};
