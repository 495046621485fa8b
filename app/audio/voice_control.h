// A queue of voice entries over two audio sources: an entry leaves the queue only when the
// voice sounding allows a cut (always, or once a fraction of it has played), and the source
// being cut fades out within 0.2 s with a rising pitch while the other sounds in full. The
// application object keeps it as Voice and switches it off as soon as it is made; nothing
// in this application fills the queue.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace Vorlent {

class VoiceControl : public engine::Behaviour {
public:
    /// The first source; current while switchFlag is false. Set in the template.
    engine::Ref<engine::AudioSource> audioA;
    /// The second source; current while switchFlag is true. Set in the template.
    engine::Ref<engine::AudioSource> audioB;
    float baseVolume = 1.0f;
    float effectVolume = 1.0f;

    /// Written by no operation of this controller.
    float CurrentLength() const { return currentLength_; }

    /// Accept a voice and do nothing: registration and loading are not part of this system.
    void Play(const std::string& name, int characterId);
    void Play(const std::string& name, int characterId, bool isQueue, bool isCut);
    void Play(const std::string& name, int characterId, bool isQueue, bool isCut,
              bool isInResources);

    /// IsPlaying(true).
    bool IsPlaying() const { return IsPlaying(true); }
    /// A registration under way (when `registingCheck`), or either source playing.
    bool IsPlaying(bool registingCheck) const;
    /// Whether a new voice could start now: nothing waits and the sounding voice allows a cut.
    bool IsCutable() const;
    /// Resets the voice taken last to the one that allows any cut; the queue stays.
    void ClearRegist();
    /// Forgets the cached clips.
    void ReleaseClip();
    /// `format` with argument 0 a whole number drawn uniformly from 1 to `maxNumber`.
    static std::string RandomFormat(std::string_view format, int maxNumber);
    /// Stops audioA, then audioB.
    void Stop();
    /// Switches the controller off for good: the component, audioA, audioB, its object.
    void Disable();

protected:
    void Update() override;

    float currentLength_ = 0.0f;

private:
    friend struct VoiceControlTestAccess;

    struct RegistName {
        std::string Name;
        std::string BundleURL;        // read by no operation
        bool CutFlag = true;          // the next voice may cut in at any time
        float CutUniformTime = 0.0f;  // else: the fraction that must have played first
    };
    // How far the voice on the back source has come.
    struct Progress {
        bool playing = false;
        float fraction = 0.0f;
    };

    // Read by no operation.
    static constexpr float CutTime = 0.7f;
    // Seconds the cut source takes to fade out.
    static constexpr float kCrossFadeSeconds = 0.2f;

    engine::AudioSource* GetCurrentAudio() const;
    engine::AudioSource* GetBackAudio() const;
    Progress BackProgress() const;
    engine::Routine PlayRoutin(RegistName registName);

    bool switchFlag = false;
    float crossVolume = 0.0f;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> LoadedAudioClip;
    bool IsRegisting = false;
    std::vector<RegistName> RegistQueue;
    RegistName CurrentRegist{"", "", true, 0.0f};
};

}  // namespace Vorlent

/// Registers VoiceControl.
void RegisterVoiceControlTypes();
