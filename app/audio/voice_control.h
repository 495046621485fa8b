// The voice-queue controller the application object keeps as Voice; this application
// switches it off as soon as it is made.
#pragma once

#include "engine/core/behaviour.h"

class VoiceControl : public engine::Behaviour {
public:
    /// Switches the controller off for good: the component, its audio sources, its object.
    void Disable();
};

/// Registers VoiceControl.
void RegisterVoiceControlTypes();
