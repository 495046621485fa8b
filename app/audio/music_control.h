// The background-music controller the application object keeps as Music; this application
// switches it off as soon as it is made.
#pragma once

#include "engine/core/behaviour.h"

class MusicControl : public engine::Behaviour {
public:
    /// Switches the controller off for good: the component, its audio sources, its object.
    void Disable();
};

/// Registers MusicControl.
void RegisterMusicControlTypes();
