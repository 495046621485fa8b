// Marks the UI element where the banner advertisement goes; the camera screen finds the
// element through it.
#pragma once

#include "engine/core/behaviour.h"

class AdArea : public engine::Behaviour {};

/// Registers AdArea.
void RegisterAdAreaTypes();
