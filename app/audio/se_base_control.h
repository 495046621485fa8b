// Plays short clips by integer id through the one audio source on its object, at
// base x effect x user volume; the library base of the app's sound-effect controller.
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/routine.h"

namespace Vorlent {

class SEBaseControl : public engine::Behaviour {
public:
    /// Ids of the base sounds.
    class SeBaseType {
    public:
        static constexpr int Select = 0;
        static constexpr int Decide = 1;
        static constexpr int Discard = 2;
        static constexpr int Return = 3;
        static constexpr int SeBaseTypeMax = 4;
    };

    std::shared_ptr<engine::AudioClip> selectAudioClip;
    std::shared_ptr<engine::AudioClip> decideAudioClip;
    std::shared_ptr<engine::AudioClip> discardAudioClip;
    std::shared_ptr<engine::AudioClip> returnAudioClip;
    float baseVolume = 1.0f;
    float effectVolume = 1.0f;

    void Play(int type) { Play(type, false, false, 0.0f); }
    void Play(int type, bool oneShotFlag) { Play(type, oneShotFlag, false, 0.0f); }
    void Play(int type, bool oneShotFlag, bool loopFlag) {
        Play(type, oneShotFlag, loopFlag, 0.0f);
    }
    void Play(int type, bool oneShotFlag, bool loopFlag, float delayTime);
    void Stop();
    /// Switches the controller off for good: the component, its audio source, its object.
    void Disable();

    virtual std::shared_ptr<engine::AudioClip> GetAudioClipOfSeType(int target);

protected:
    virtual float GetUserVolume();
    virtual bool GetUserEnable();
    void Update() override;

private:
    engine::Routine DelayPlayRoutin(float delayTime, std::shared_ptr<engine::AudioClip> target,
                                    bool oneShotFlag);
    std::shared_ptr<engine::AudioClip> RegistAudioClip;
};

}  // namespace Vorlent
