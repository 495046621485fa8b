// The app's sound-effect controller: adds the page-turn clips and takes the user's volume
// and on/off state from the saved settings.
#pragma once

#include "app/audio/se_base_control.h"

class SEControl : public Vorlent::SEBaseControl {
public:
    class SeType : public SeBaseType {
    public:
        static constexpr int SeTypeMax = 5;
        static constexpr int PageUp = 6;
        static constexpr int PageDown = 7;
    };

    std::shared_ptr<engine::AudioClip> PageUpAudioClip;
    std::shared_ptr<engine::AudioClip> PageDownAudioClip;

    std::shared_ptr<engine::AudioClip> GetAudioClipOfSeType(int target) override;

protected:
    float GetUserVolume() override;
    bool GetUserEnable() override;
};

void RegisterSoundTypes();
