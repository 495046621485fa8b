// The app's background-music controller, kept by the application object as Music: adds the
// title piece and takes the user's music volume and on/off state from the saved settings.
// This application switches it off as soon as it is made.
#pragma once

#include <string>

#include "app/audio/music_base_control.h"

class MusicControl : public Vorlent::MusicBaseControl {
public:
    class MusicType : public MusicBaseType {
    public:
        static constexpr int Title = 1;
        static constexpr int MusicTypeMax = 2;
    };

    /// Resource path of the clip of id Title.
    std::string titleAudioName;

    std::shared_ptr<engine::AudioClip> GetAudioClipOfSeType(int target) override;

protected:
    float GetUserVolume() override;
    bool GetUserEnable() override;
};

/// Registers MusicBaseControl and MusicControl.
void RegisterMusicControlTypes();
