// The user's settings record: what survives a restart, stored as JSON through the
// encrypted text codec (see local_save_data_json.h for the stored form).
#pragma once

#include "app/core/option_settings.h"
#include "app/localisation/text_language.h"

class LocalSaveData {
public:
    /// A record with the defaults: English, volumes 0.5 / 0.5 / 1.0, consent flags false,
    /// options back camera, 1000 km, near mode.
    LocalSaveData();

    /// Language of the texts.
    TextLanguage Language = TextLanguage::English;
    /// Volume factor of the background music.
    float BGMVolume = 0.5f;
    /// Volume factor of the sound effects.
    float SEVolume = 0.5f;
    /// Volume factor of the voice clips.
    float VoiceVolume = 1.0f;
    /// Mirror of the consent helper's FirstFlag (true while the question is unanswered).
    bool AdsConsentFirstFlag = false;
    /// Mirror of the consent helper's IsPersonalized.
    bool AdsConsentIsPersonalized = false;
    /// Camera options.
    OptionSettings Options;
};
