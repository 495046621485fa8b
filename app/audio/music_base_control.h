// Plays one piece of background music at a time through the one audio source on its
// object and changes pieces with a fade-out, a one-frame switch and a fade-in; the library
// base of the app's music controller.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace Vorlent {

class MusicBaseControl : public engine::Behaviour {
public:
    /// Ids of the base pieces.
    class MusicBaseType {
    public:
        static constexpr int Home = 0;
        static constexpr int MusicBaseTypeMax = 1;
    };

    /// Resource path of the clip of id Home.
    std::string homeAudioName;
    float baseVolume = 1.0f;
    float effectVolume = 1.0f;

    /// Asks for the piece `targetType`: the one on the source fades out over
    /// `specifiedFadeOutTime` seconds, then the new one fades in over `specifiedFadeInTime`.
    /// The piece already on the source only restarts the elapsed time of a fade under way.
    void Play(int targetType, float specifiedFadeOutTime, float specifiedFadeInTime);
    /// Ends a fade-out at once; the elapsed time is kept for the fade-in that follows.
    void CutFadeOut();
    /// Stops the music and drops a pending piece; a pending switch then stops the source.
    void Stop();
    /// Switches the controller off for good: the component, its audio source, its object.
    void Disable();

    /// Loads the clip of an id anew (the same clip object while it stays loaded), or null.
    virtual std::shared_ptr<engine::AudioClip> GetAudioClipOfSeType(int target);

protected:
    virtual float GetUserVolume();
    virtual bool GetUserEnable();
    void Update() override;

    /// The clip at resource path `path`, after releasing assets nothing holds; null (and a
    /// line naming `caller`) when there is none.
    static std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& path,
                                                            const char* caller);

private:
    float FadeOutTime = 0.0f;  // length of the fade-out under way; 0: none
    float FadeInTime = 0.0f;   // length of the fade-in to come or under way; 0: none
    float FadeTime = 0.0f;     // seconds elapsed in the present fade
    std::shared_ptr<engine::AudioClip> RegistAudioClip;  // waiting to be switched in
    bool ChangeFlag = false;                             // a switch is pending
};

}  // namespace Vorlent
